#include <cstddef>
#include <cstdint>

#include "reader_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace trellium::config::formats;
  fuzzing::checkReadAndUse(readJson, data, size);
  return 0;
}
