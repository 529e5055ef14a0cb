#include "config/program_options.h"

#include <cstdlib>

#include "diagnostics/output_stream.h"

namespace trellium::config {

FlagSet defineOptions(std::string programName) {
  FlagSet flags(std::move(programName));
  flags.defineSwitch("verbose", "Verbose output mode");
  flags.defineSwitch("debug", "Debug mode");
  flags.defineText("service", "Control the system service.");
  flags.defineText("workdir", "App working directory");
  return flags;
}

void parseOrExit(FlagSet& flags, const std::vector<std::string>& arguments) {
  ParseOutcome outcome = flags.parse(arguments);
  switch (outcome.kind) {
    case ParseOutcome::Kind::kParsed:
      return;
    case ParseOutcome::Kind::kHelpRequested:
      diagnostics::standardError().write(flags.usage());
      std::exit(0);
    case ParseOutcome::Kind::kFailed:
      diagnostics::standardError().write(outcome.message + "\n" + flags.usage());
      std::exit(2);
  }
}

}  // namespace trellium::config
