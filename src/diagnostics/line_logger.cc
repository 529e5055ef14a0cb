#include "diagnostics/line_logger.h"

#include <cstdio>

namespace trellium::diagnostics {

LineLogger::LineLogger(OutputStream& out, std::string prefix, bool date, bool time, Clock clock)
    : out_(out), prefix_(std::move(prefix)), date_(date), time_(time), clock_(std::move(clock)) {}

void LineLogger::write(std::string_view message) {
  std::string record = prefix_;
  if (date_ || time_) {
    LocalTime now = clock_();
    char header[32];
    if (date_) {
      std::snprintf(header, sizeof(header), "%04d/%02d/%02d ", now.year, now.month, now.day);
      record += header;
    }
    if (time_) {
      std::snprintf(header, sizeof(header), "%02d:%02d:%02d ", now.hour, now.minute, now.second);
      record += header;
    }
  }
  record += message;
  if (record.empty() || record.back() != '\n') record += '\n';
  std::lock_guard guard(lock_);
  out_.write(record);
}

}  // namespace trellium::diagnostics
