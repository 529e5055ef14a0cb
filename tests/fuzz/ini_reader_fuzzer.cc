#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "config/formats/format_reader.h"

// Any bytes must give a tree or a message that names the line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const auto result = trellium::config::formats::readIni(in);
  if (!result && !result.error().starts_with("line ")) std::abort();
  return 0;
}
