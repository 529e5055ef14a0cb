#include "servicemanager/service_command_line.h"

namespace trellium::servicemanager {

std::wstring quoteArgument(std::wstring_view piece) {
  if (piece.empty()) return L"\"\"";
  const bool enclose = piece.find_first_of(L" \t") != std::wstring_view::npos;
  if (piece.find_first_of(L"\"\\") == std::wstring_view::npos) {
    return enclose ? L"\"" + std::wstring(piece) + L"\"" : std::wstring(piece);
  }
  std::wstring out;
  if (enclose) out += L'"';
  std::size_t backslashes = 0;  // the run of backslashes just copied
  for (wchar_t c : piece) {
    if (c == L'\\') {
      ++backslashes;
    } else {
      // A run that ends at a quote would escape it: double the run, then
      // escape the quote itself.
      if (c == L'"') out.append(backslashes, L'\\').append(L"\\");
      backslashes = 0;
    }
    out += c;
  }
  // Likewise for a run that would escape the closing quote.
  if (enclose) out.append(backslashes, L'\\').append(L"\"");
  return out;
}

std::wstring serviceCommandLine(std::wstring_view program, std::span<const std::wstring> arguments) {
  std::wstring line = quoteArgument(program);
  for (const std::wstring& argument : arguments) line += L" " + quoteArgument(argument);
  return line;
}

}  // namespace trellium::servicemanager
