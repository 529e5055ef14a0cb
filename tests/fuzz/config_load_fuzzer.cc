// The whole path a configuration file takes: found among the candidates,
// read, parsed, its keys split into levels and looked up past the
// environment, decoded into Config, and dumped. The first byte picks the
// extension; the rest is the file.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "config/config.h"
#include "config/config_decoder.h"
#include "config/config_dump.h"
#include "config/config_reader.h"
#include "config/formats/key_levels.h"
#include "config/plain_form.h"

namespace {

using namespace trellium::config;

// One folder per process, holding one candidate at a time.
const std::filesystem::path& scratchFolder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path made =
        std::filesystem::temp_directory_path() / ("trellium-config-load-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(made);
    std::atexit([] { std::filesystem::remove_all(scratchFolder()); });
    return made;
  }();
  return folder;
}

// Variables that hide or replace some of the keys the seeds hold.
std::optional<std::string> environment(const std::string& name) {
  if (name == "GATEWAY_DEBUG") return "1";
  if (name == "GATEWAY_A_B") return "set";
  if (name == "GATEWAY_K_K_K") return "";
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view extension = ConfigReader::kExtensions[data[0] % std::size(ConfigReader::kExtensions)];
  const std::filesystem::path file = scratchFolder() / ("config." + std::string(extension));
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));

  ConfigReader reader;
  reader.turnOnAutomaticEnvironment(environment);
  reader.setEnvironmentPrefix("GATEWAY");
  reader.setEnvironmentNameRewriting({{'-', '_'}, {'.', '_'}});
  reader.addSearchDirectory(scratchFolder().string());
  auto read = reader.readConfigFile();
  std::filesystem::remove(file);
  if (!read) {
    if (read.error().plainText().empty()) std::abort();
    return 0;
  }

  // The walk over all keys agrees with lookups one key at a time, and no key
  // is deeper than the readers allow.
  reader.visitValues([&reader](std::string_view key, const Value* value) {
    if (formats::countKeyLevels(key) > formats::kMaxNestingDepth) std::abort();
    const std::string visited = value == nullptr ? plainForm(std::optional<Value>()) : plainForm(*value);
    if (visited != plainForm(reader.get(key))) std::abort();
  });
  Config config;
  auto decoded = decodeConfig(reader.allSettings(), config);
  if (!decoded && decoded.error().plainText().empty()) std::abort();
  // Made for the faults the dump may meet; the text itself is not checked.
  dumpText(reader);
  return 0;
}
