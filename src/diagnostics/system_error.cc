#include "diagnostics/system_error.h"

namespace trellium::diagnostics {

Error systemError(std::uint32_t code) {
  return Error::fromSystem(code, systemErrorKind(code), systemErrorText(code));
}

Error lastSystemError() { return systemError(lastSystemErrorCode()); }

Error pathError(std::string_view operation, std::string_view path, std::uint32_t code) {
  std::string text(operation);
  text += ' ';
  text += path;
  text += ": ";
  text += systemErrorText(code);
  return Error::fromSystem(code, systemErrorKind(code), std::move(text));
}

}  // namespace trellium::diagnostics
