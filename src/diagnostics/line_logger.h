#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "diagnostics/format.h"
#include "diagnostics/local_time.h"
#include "diagnostics/output_stream.h"

namespace trellium::diagnostics {

// Writes one record per call: the prefix, "YYYY/MM/DD " and "hh:mm:ss " as the
// switches say, the message, and a line feed unless the message ends in one.
// Each record is a single write under the logger's own mutex.
class LineLogger {
 public:
  using Clock = std::function<LocalTime()>;

  LineLogger(OutputStream& out, std::string prefix, bool date, bool time, Clock clock = currentLocalTime);

  template <typename... Args>
  void print(const Args&... args) {
    write(sprint(args...));
  }
  template <typename... Args>
  void printFormat(std::string_view format, const Args&... args) {
    write(sprintf(format, args...));
  }

  // Writes one record holding this message.
  void write(std::string_view message);

 private:
  OutputStream& out_;
  std::string prefix_;
  bool date_;
  bool time_;
  Clock clock_;
  std::mutex lock_;
};

}  // namespace trellium::diagnostics
