#include "config/config.h"

#include <new>

#include "config/config_decoder.h"
#include "config/config_dump.h"
#include "config/config_reader.h"
#include "config/program_options.h"
#include "config/setting_table.h"
#include "config/structured_logger.h"
#include "diagnostics/system_error.h"
#include "os/file_system.h"

namespace trellium::config {

namespace {

// The system's text for running out of memory, led by "<step> <file>: " once
// the file is known, with the stack of the place.
[[gnu::noinline]] diagnostics::Error outOfMemory(const ConfigReader& settings, std::string_view step) {
  const std::string& file = settings.filePath();
  const std::uint32_t code = diagnostics::outOfMemoryErrorCode();
  return diagnostics::addStack(file.empty() ? diagnostics::systemError(code)
                                            : diagnostics::pathError(step, file, code));
}

}  // namespace

diagnostics::Result<Config> GetConfig(ConfigReader& settings, const std::vector<std::string>& commandLine,
                                      const os::EnvironmentLookup& environment) {
  settings.turnOnAutomaticEnvironment(environment);
  settings.setEnvironmentPrefix("GATEWAY");
  settings.setEnvironmentNameRewriting({{'-', '_'}, {'.', '_'}});

  FlagSet flags = defineOptions(commandLine.empty() ? std::string() : commandLine.front());
  std::vector<std::string> arguments(commandLine.empty() ? commandLine.end() : commandLine.begin() + 1,
                                     commandLine.end());
  if (auto parsed = parseOptions(flags, arguments); !parsed) return std::unexpected(parsed.error());

  if (const std::string workDir(keyOf(&Config::WorkDir)); flags.given(workDir)) {
    if (auto changed = os::changeDirectory(flags.textValue(workDir)); !changed) {
      return std::unexpected(diagnostics::wrapMessage(changed.error(), "unable to change directory"));
    }
  }

  auto loaded = loadConfig(settings);
  if (!loaded) return std::unexpected(diagnostics::wrapMessage(loaded.error(), "unable to load configs"));
  Config config = *loaded;

  applyGivenOptions(flags, config);

  try {
    config.Dump(settings);
  } catch (const std::bad_alloc&) {
    return std::unexpected(diagnostics::wrapMessage(outOfMemory(settings, "dump"), "unable to load configs"));
  }
  return config;
}

diagnostics::Result<Config> loadConfig(ConfigReader& settings) {
  // A file that fits in memory may still make settings too large to hold;
  // that is a reported failure like any other, not an abort.
  try {
    settings.addSearchDirectory(os::absolutePath("."));
    if (auto read = settings.readConfigFile(); !read) return std::unexpected(diagnostics::addStack(read.error()));
    Config config;
    if (auto decoded = decodeConfig(settings.settingsUnder(kSettingKeys), config); !decoded) {
      return std::unexpected(diagnostics::addStack(decoded.error()));
    }
    return config;
  } catch (const std::bad_alloc&) {
    return std::unexpected(outOfMemory(settings, "load"));
  }
}

void Config::Dump(const ConfigReader& settings) const {
  // The text costs the total length of all keys, which a deep file makes far
  // larger than the file itself; it is built only when it would be written.
  StructuredLogger& logger = structuredLogger();
  if (logger.writes(LogLevel::kDebug)) logger.log(LogLevel::kDebug, "Configuration\n%s", dumpText(settings));
}

}  // namespace trellium::config
