#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "diagnostics/local_time.h"
#include "diagnostics/output_stream.h"

namespace trellium::testing {

// An output stream that keeps each write as one record, so a test sees both
// what was written and that a record was one write.
class RecordingStream final : public diagnostics::OutputStream {
 public:
  void write(std::string_view bytes) override {
    std::lock_guard guard(lock_);
    writes_.emplace_back(bytes);
  }
  std::vector<std::string> writes() const {
    std::lock_guard guard(lock_);
    return writes_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::string> writes_;
};

// A clock for loggers that always reads 2025-02-03 07:09:05.123456789, one
// hour east of UTC.
inline diagnostics::LocalTime fixedTime() { return diagnostics::LocalTime{2025, 2, 3, 7, 9, 5, 123456789, 3600}; }

}  // namespace trellium::testing
