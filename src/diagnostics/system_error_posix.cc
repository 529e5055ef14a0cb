#include <cerrno>
#include <cstring>

#include "diagnostics/system_error.h"

namespace trellium::diagnostics {

std::string systemErrorText(std::uint32_t code) { return std::strerror(static_cast<int>(code)); }

ErrorKind systemErrorKind(std::uint32_t code) {
  switch (code) {
    case EEXIST: return ErrorKind::kAlreadyExists;
    case ENOENT: return ErrorKind::kNotFound;
    case ETIMEDOUT: return ErrorKind::kTimedOut;
    default: return ErrorKind::kOther;
  }
}

std::uint32_t lastSystemErrorCode() { return static_cast<std::uint32_t>(errno); }

std::uint32_t outOfMemoryErrorCode() { return ENOMEM; }

}  // namespace trellium::diagnostics
