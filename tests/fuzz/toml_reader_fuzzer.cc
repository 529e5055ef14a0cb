#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "config/formats/format_reader.h"
#include "config/formats/key_levels.h"
#include "config/key_tree.h"
#include "config/plain_form.h"

// Any bytes must give a tree or a message, without throwing; a tree must also
// survive what the configuration does with it next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace trellium::config;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const auto result = formats::readToml(in);
  if (!result) {
    if (result.error().empty()) std::abort();
    return 0;
  }
  Map lowered = lowerCaseKeys(*result);
  // The walk backtracks over every way to split a key, so each listed key
  // leads to a value.
  for (const std::string& key : listKeys(lowered)) {
    if (findAtLevels(lowered, formats::splitKeyLevels(key)) == nullptr) std::abort();
  }
  (void)plainForm(Value(std::move(lowered)));
  return 0;
}
