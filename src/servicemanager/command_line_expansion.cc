#include "servicemanager/command_line_expansion.h"

#include <algorithm>
#include <vector>

#include "diagnostics/format.h"

namespace trellium::servicemanager {

std::string_view firstVariableReference(std::string_view text) {
  // Every '%' may open a reference, whatever came before it: an undefined
  // name leaves both of its '%' in place, and expanders differ in whether the
  // closing one may open the next.
  for (std::size_t open = text.find('%'); open != std::string_view::npos;) {
    std::size_t close = text.find('%', open + 1);
    if (close == std::string_view::npos) break;
    if (close > open + 1) return text.substr(open, close - open + 1);
    open = close;
  }
  return {};
}

diagnostics::Status checkCommandLineKeptAtStart(std::string_view program, std::span<const std::string> arguments) {
  // Quoting the pieces adds characters but never puts one between two '%'
  // that stand side by side, so the pieces joined by spaces hold a reference
  // exactly when the registered line does.
  std::vector<std::string_view> pieces{program};
  pieces.insert(pieces.end(), arguments.begin(), arguments.end());
  std::string line;
  std::vector<std::size_t> starts;  // where each piece starts in `line`
  for (std::string_view piece : pieces) {
    if (!starts.empty()) line += ' ';
    starts.push_back(line.size());
    line += piece;
  }
  const std::string_view reference = firstVariableReference(line);
  if (reference.empty()) return {};

  // The pieces from the one holding the opening '%' to the one holding the
  // closing '%'.
  const std::size_t open = reference.data() - line.data();
  const std::size_t close = open + reference.size() - 1;
  const std::size_t first = std::upper_bound(starts.begin(), starts.end(), open) - starts.begin() - 1;
  const std::size_t last = std::upper_bound(starts.begin(), starts.end(), close) - starts.begin() - 1;
  const std::string_view holder =
      std::string_view(line).substr(starts[first], starts[last] + pieces[last].size() - starts[first]);
  return std::unexpected(diagnostics::Error::foreign(diagnostics::sprintf(
      "%s holds %s, which the service manager replaces at every start when a variable of that name is defined",
      holder, reference)));
}

}  // namespace trellium::servicemanager
