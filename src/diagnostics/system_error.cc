#include "diagnostics/system_error.h"

namespace trellium::diagnostics {

Error systemError(std::uint32_t code) { return Error::foreign(systemErrorText(code)); }

Error pathError(std::string_view operation, std::string_view path, std::uint32_t code) {
  std::string text(operation);
  text += ' ';
  text += path;
  text += ": ";
  text += systemErrorText(code);
  return Error::foreign(std::move(text));
}

}  // namespace trellium::diagnostics
