#include "config/program_options.h"

#include "config/precedence.h"
#include "config/setting_table.h"

namespace trellium::config {

FlagSet defineOptions(std::string programName) {
  FlagSet flags(std::move(programName));
  for (const SettingDeclaration& setting : kSettings) {
    const std::string name(setting.key), usage(setting.usage);
    if (std::holds_alternative<bool Config::*>(setting.field)) {
      flags.defineSwitch(name, usage);
    } else {
      flags.defineText(name, usage);
    }
  }
  return flags;
}

diagnostics::Status parseOptions(FlagSet& flags, const std::vector<std::string>& arguments) {
  ParseOutcome outcome = flags.parse(arguments);
  if (outcome.kind == ParseOutcome::Kind::kParsed) return {};
  if (outcome.kind == ParseOutcome::Kind::kHelpRequested) {
    return std::unexpected(diagnostics::Error::foreign(flags.usage(), diagnostics::ErrorKind::kUsageRequested));
  }
  return std::unexpected(
      diagnostics::Error::foreign(outcome.message + "\n" + flags.usage(), diagnostics::ErrorKind::kBadCommandLine));
}

void applyGivenOptions(const FlagSet& flags, Config& config) {
  for (const SettingDeclaration& setting : kSettings) {
    const std::string name(setting.key);
    // What was loaded stands for the environment and the file, a zero value
    // included.
    const auto source = winningSource(
        [&](SettingSource from) { return from != SettingSource::kCommandLine || flags.given(name); });
    if (source != SettingSource::kCommandLine) continue;
    if (auto* field = std::get_if<bool Config::*>(&setting.field)) {
      config.**field = flags.switchValue(name);
    } else {
      config.*std::get<std::string Config::*>(setting.field) = flags.textValue(name);
    }
  }
}

}  // namespace trellium::config
