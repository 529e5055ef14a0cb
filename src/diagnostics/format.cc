#include "diagnostics/format.h"

#include <charconv>

#include "diagnostics/quote.h"

namespace trellium::diagnostics {

namespace {

std::string shortestDouble(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}

std::string plainForm(const FormatArg& arg, bool fullErrors) {
  return std::visit(
      [&](const auto& value) -> std::string {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::string>) {
          return value;
        } else if constexpr (std::is_same_v<T, bool>) {
          return value ? "true" : "false";
        } else if constexpr (std::is_same_v<T, double>) {
          return shortestDouble(value);
        } else if constexpr (std::is_same_v<T, Error>) {
          if (!value) return "<nil>";
          return fullErrors ? value.fullForm() : value.plainText();
        } else if constexpr (std::is_same_v<T, FormatArg::TextList>) {
          std::string out = "[";
          for (std::size_t i = 0; i < value.size(); ++i) out += (i ? " " : "") + value[i];
          return out + "]";
        } else {
          return std::to_string(value);
        }
      },
      arg.data());
}

std::string quotedForm(const FormatArg& arg) {
  if (auto* list = std::get_if<FormatArg::TextList>(&arg.data())) {
    std::string out = "[";
    for (std::size_t i = 0; i < list->size(); ++i) out += (i ? " " : "") + quoteText((*list)[i]);
    return out + "]";
  }
  return quoteText(plainForm(arg, false));
}

}  // namespace

std::string formatText(std::string_view format, std::span<const FormatArg> args) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 == format.size()) {
      out += format[i];
      continue;
    }
    bool plus = format[i + 1] == '+' && i + 2 < format.size();
    char verb = format[plus ? i + 2 : i + 1];
    i += plus ? 2 : 1;
    if (verb == '%') {
      out += '%';
      continue;
    }
    if (next == args.size()) {
      out += std::string("%!") + verb + "(MISSING)";
      continue;
    }
    const FormatArg& arg = args[next++];
    out += verb == 'q' ? quotedForm(arg) : plainForm(arg, plus && verb == 'v');
  }
  if (next < args.size()) {
    out += "%!(EXTRA ";
    for (std::size_t i = next; i < args.size(); ++i) out += (i > next ? ", " : "") + plainForm(args[i], false);
    out += ")";
  }
  return out;
}

std::string plainPrint(std::span<const FormatArg> args) {
  std::string out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0 && !args[i - 1].isText() && !args[i].isText()) out += ' ';
    out += plainForm(args[i], false);
  }
  return out;
}

}  // namespace trellium::diagnostics
