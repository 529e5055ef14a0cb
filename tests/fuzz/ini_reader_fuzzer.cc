#include <cstddef>
#include <cstdint>

#include "reader_fuzz_check.h"

// Our own readers name the line of every error.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace trellium::config::formats;
  fuzzing::checkReadAndUse(readIni, data, size, "line ");
  return 0;
}
