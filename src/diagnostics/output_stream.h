#pragma once

#include <string_view>

namespace trellium::diagnostics {

// Where log records go. One call writes one whole record; failures are
// swallowed, since a log that cannot be written has nowhere to report to.
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  virtual void write(std::string_view bytes) = 0;
};

// The process's standard error and standard output streams. On a Windows
// console the UTF-8 text is shown through the console's own UTF-16 interface.
OutputStream& standardError();
OutputStream& standardOutput();

}  // namespace trellium::diagnostics
