#include <cerrno>
#include <cstring>

#include "diagnostics/system_error.h"

namespace trellium::diagnostics {

std::string systemErrorText(std::uint32_t code) { return std::strerror(static_cast<int>(code)); }

std::uint32_t lastSystemErrorCode() { return static_cast<std::uint32_t>(errno); }

std::uint32_t outOfMemoryErrorCode() { return ENOMEM; }

}  // namespace trellium::diagnostics
