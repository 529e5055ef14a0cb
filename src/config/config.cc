#include "config/config.h"

#include <new>

#include "config/config_decoder.h"
#include "config/config_dump.h"
#include "config/config_reader.h"
#include "config/program_options.h"
#include "config/structured_logger.h"
#include "diagnostics/system_error.h"
#include "os/file_system.h"

namespace trellium::config {

namespace {

// The system's text for running out of memory, led by "<step> <file>: " once
// the file is known, with the stack of the place.
[[gnu::noinline]] diagnostics::Error outOfMemory(std::string_view step) {
  const std::string& file = configReader().filePath();
  const std::uint32_t code = diagnostics::outOfMemoryErrorCode();
  return diagnostics::addStack(file.empty() ? diagnostics::systemError(code)
                                            : diagnostics::pathError(step, file, code));
}

}  // namespace

diagnostics::Result<Config> GetConfig(const std::vector<std::string>& commandLine,
                                      const os::EnvironmentLookup& environment) {
  ConfigReader& reader = configReader();
  reader.turnOnAutomaticEnvironment(environment);
  reader.setEnvironmentPrefix("GATEWAY");
  reader.setEnvironmentNameRewriting({{'-', '_'}, {'.', '_'}});

  FlagSet flags = defineOptions(commandLine.empty() ? std::string() : commandLine.front());
  std::vector<std::string> arguments(commandLine.empty() ? commandLine.end() : commandLine.begin() + 1,
                                     commandLine.end());
  parseOrExit(flags, arguments);

  if (flags.given("workdir")) {
    if (auto changed = os::changeDirectory(flags.textValue("workdir")); !changed) {
      return std::unexpected(diagnostics::wrapMessage(changed.error(), "unable to change directory"));
    }
  }

  auto loaded = loadConfig();
  if (!loaded) return std::unexpected(diagnostics::wrapMessage(loaded.error(), "unable to load configs"));
  Config config = *loaded;

  // Options given on the command line win over everything loaded.
  if (flags.given("verbose")) config.Verbose = flags.switchValue("verbose");
  if (flags.given("debug")) config.Debug = flags.switchValue("debug");
  if (flags.given("service")) config.Service = flags.textValue("service");
  if (flags.given("workdir")) config.WorkDir = flags.textValue("workdir");

  try {
    config.Dump();
  } catch (const std::bad_alloc&) {
    return std::unexpected(diagnostics::wrapMessage(outOfMemory("dump"), "unable to load configs"));
  }
  return config;
}

diagnostics::Result<Config> loadConfig() {
  // A file that fits in memory may still make settings too large to hold;
  // that is a reported failure like any other, not an abort.
  try {
    ConfigReader& reader = configReader();
    reader.addSearchDirectory(os::absolutePath("."));
    if (auto read = reader.readConfigFile(); !read) return std::unexpected(diagnostics::addStack(read.error()));
    Config config;
    if (auto decoded = decodeConfig(reader.settingsUnder(kDecodedKeys), config); !decoded) {
      return std::unexpected(diagnostics::addStack(decoded.error()));
    }
    return config;
  } catch (const std::bad_alloc&) {
    return std::unexpected(outOfMemory("load"));
  }
}

void Config::Dump() const {
  // The text costs the total length of all keys, which a deep file makes far
  // larger than the file itself; it is built only when it would be written.
  StructuredLogger& logger = structuredLogger();
  if (logger.writes(LogLevel::kDebug)) logger.log(LogLevel::kDebug, "Configuration\n%s", dumpText(configReader()));
}

}  // namespace trellium::config
