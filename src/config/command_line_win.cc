#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include "config/command_line.h"
#include "winapi/utf16.h"

namespace trellium::config {

std::vector<std::string> processArguments() {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (wide == nullptr) return arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(winapi::toUtf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace trellium::config
