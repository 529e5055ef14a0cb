#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "diagnostics/local_time.h"
#include "diagnostics/output_stream.h"

namespace trellium::testing {

// Keeps each write as one record.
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

inline diagnostics::LocalTime fixedTime() { return diagnostics::LocalTime{2025, 2, 3, 7, 9, 5, 0, 0}; }

}  // namespace trellium::testing
