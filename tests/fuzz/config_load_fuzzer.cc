// The whole path a configuration file takes: found among the candidates,
// read, parsed, its keys split into levels and looked up past the
// environment, decoded into Config, and dumped. The first byte picks the
// extension; the rest is the file. Every input is held to the bound on cost:
// its tree holds at most what the expansion limit allows for its size, and
// the load takes at most a fixed processor time per byte.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "config/config_decoder.h"
#include "config/config_dump.h"
#include "config/config_reader.h"
#include "config/formats/key_levels.h"
#include "config/formats/format_reader.h"
#include "config/formats/tree_builder.h"
#include "config/key_tree.h"
#include "config/setting_table.h"
#include "config/value_plain_form.h"
#include "os/environment.h"
#include "unit/config/key_lookup_oracle.h"

extern char** environ;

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

// Held against the single walk on inputs small enough for its cost.
constexpr std::size_t kLargestOracleInput = 4096;

// Processor time the whole load may take: a fixed start plus so much per byte
// of the file, both far above what any shape costs when it costs what its
// size does (sanitizers included), far below what a shape growing with the
// square of a dimension costs at the sizes the seeds hold. The start covers
// building the expansion limit's floor, which a small file of YAML aliases
// may fill before it is refused (about a second under the sanitizers).
constexpr double kLoadSecondsAtStart = 2.0;
constexpr double kLoadSecondsPerByte = 10e-6;

double processorSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Variables that hide or replace some of the keys the seeds hold, in an
// environment as large as a crowded machine's: 20,000 more variables, answered
// as start-up answers them, which the keys e00000 to e19999 meet.
std::optional<std::string> environment(std::string_view name) {
  if (name == "GATEWAY_DEBUG") return "1";
  if (name == "GATEWAY_A_B") return "set";
  if (name == "GATEWAY_K_K_K") return "";
  static const trellium::os::EnvironmentLookup crowded = [] {
    // The snapshot is taken of an environment laid out here for the moment,
    // since setting 20,000 variables one by one costs the square of their count.
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
    for (int i = 0; i < 20'000; ++i) {
      const std::string digits = std::to_string(i);
      variables.push_back("GATEWAY_E" + std::string(5 - digits.size(), '0') + digits + "=x");
    }
    std::vector<char*> entries;
    for (std::string& variable : variables) entries.push_back(variable.data());
    entries.push_back(nullptr);
    char** const held = environ;
    environ = entries.data();
    trellium::os::EnvironmentLookup snapshot = trellium::os::environmentSnapshot();
    environ = held;
    return snapshot;
  }();
  return crowded(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view extension = ConfigReader::kExtensions[data[0] % std::size(ConfigReader::kExtensions)];
  const std::filesystem::path file = scratchFolder() / ("config." + std::string(extension));
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));

  const double loadStart = processorSeconds();
  const auto checkLoadTime = [&] {
    if (processorSeconds() - loadStart > kLoadSecondsAtStart + kLoadSecondsPerByte * static_cast<double>(size)) {
      std::abort();
    }
  };
  ConfigReader reader;
  reader.turnOnAutomaticEnvironment(environment);
  reader.setEnvironmentPrefix("GATEWAY");
  reader.setEnvironmentNameRewriting({{'-', '_'}, {'.', '_'}});
  reader.addSearchDirectory(scratchFolder().string());
  auto read = reader.readConfigFile();
  std::filesystem::remove(file);
  if (!read) {
    checkLoadTime();
    if (read.error().plainText().empty()) std::abort();
    return 0;
  }

  // No key is deeper than the readers allow. Like start-up's own load, this
  // costs what the file's size does, whatever its shape, so a shape whose
  // cost grows faster runs into the harness's time and memory limits.
  reader.visitSettings([](const ConfigReader::Setting& setting) {
    if (setting.levels.size() > formats::kMaxNestingDepth) std::abort();
  });
  Config config;
  auto decoded = decodeConfig(reader.settingsUnder(kSettingKeys), config);
  if (!decoded && decoded.error().plainText().empty()) std::abort();
  checkLoadTime();

  // The tree a reader makes holds no more than the limit allows for its file.
  const std::string_view document(reinterpret_cast<const char*>(data + 1), size - 1);
  const formats::ReadResult tree = formats::readerForExtension(extension)(document, {});
  if (!tree || formats::treeBytes(*tree) > formats::ExpansionLimit{}.forDocument(size - 1)) std::abort();

  // What by its nature costs the total length of all keys, on small inputs
  // only: the walk over all keys agrees with lookups one key at a time from
  // the top, and the dump is made for the faults it may meet.
  if (size <= kLargestOracleInput) {
    std::map<std::string, std::string> visited;
    reader.visitSettings([&visited](const ConfigReader::Setting& setting) {
      const std::string shown =
          setting.value == nullptr ? plainForm(std::optional<Value>()) : plainForm(*setting.value);
      if (!visited.emplace(setting.key, shown).second) std::abort();
    });
    const Map lowered = lowerCaseKeys(*tree);
    const std::vector<std::string> keys = trellium::testing::everyKey(lowered);
    if (keys.size() != visited.size()) std::abort();
    for (const std::string& key : keys) {
      auto found = visited.find(key);
      if (found == visited.end() || found->second != plainForm(trellium::testing::lookUp(lowered, environment, key))) {
        std::abort();
      }
    }
    dumpText(reader);
  }
  return 0;
}
