#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "config/program_options.h"
#include "config/flag_set.h"

namespace {

// The input is the argument list, one argument per NUL-separated piece.
std::vector<std::string> splitArguments(std::string_view bytes) {
  std::vector<std::string> arguments;
  std::size_t begin = 0;
  while (begin <= bytes.size()) {
    std::size_t end = bytes.find('\0', begin);
    if (end == std::string_view::npos) end = bytes.size();
    arguments.emplace_back(bytes.substr(begin, end - begin));
    begin = end + 1;
  }
  return arguments;
}

bool isSuffixOf(const std::vector<std::string>& tail, const std::vector<std::string>& all) {
  return tail.size() <= all.size() && std::equal(tail.rbegin(), tail.rend(), all.rbegin());
}

// A text option's value is a whole argument or what follows "=" in one.
bool cameFromArguments(const std::string& value, const std::vector<std::string>& arguments) {
  return std::ranges::any_of(arguments, [&](const std::string& argument) {
    return argument == value ||
           (argument.size() > value.size() && argument.ends_with(value) &&
            argument[argument.size() - value.size() - 1] == '=');
  });
}

}  // namespace

// Any argument list must parse, ask for help or fail with a message; what a
// parse keeps must come from the arguments themselves.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace trellium::config;
  const std::vector<std::string> arguments =
      splitArguments(std::string_view(reinterpret_cast<const char*>(data), size));
  FlagSet flags = defineOptions("trellium");
  const ParseOutcome outcome = flags.parse(arguments);
  switch (outcome.kind) {
    case ParseOutcome::Kind::kFailed:
      if (outcome.message.empty()) std::abort();
      break;
    case ParseOutcome::Kind::kHelpRequested:
      if (!outcome.message.empty()) std::abort();
      break;
    case ParseOutcome::Kind::kParsed:
      if (!isSuffixOf(flags.remaining(), arguments)) std::abort();
      for (const char* name : {"service", "workdir"}) {
        if (flags.given(name) && !cameFromArguments(flags.textValue(name), arguments)) std::abort();
      }
      break;
  }
  if (flags.usage().empty()) std::abort();
  return 0;
}
