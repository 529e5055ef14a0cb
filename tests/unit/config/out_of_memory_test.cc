// Running out of memory anywhere while the configuration loads is a failure
// that start-up reports, not an abort. This test program's allocations go
// through the counter below, which fails one chosen allocation, as a request
// too large for the machine would. The program runs its tests on one thread.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/config_reader.h"
#include "diagnostics/system_error.h"
#include "unit/support/scratch_dir.h"

namespace {

// Allocations still to go before one fails; none fails at -1.
long allocationsBeforeFailure = -1;
// Allocations since counting began, while counting.
long allocationsCounted = -1;

void* allocate(std::size_t size) {
  if (allocationsCounted >= 0) ++allocationsCounted;
  if (allocationsBeforeFailure == 0) {
    allocationsBeforeFailure = -1;
    throw std::bad_alloc();
  }
  if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace trellium::config {
namespace {

using testing::ScratchDir;

struct FileCase {
  std::string name;
  std::string content;
};

// Fails each allocation of a whole load in turn, in every format.
TEST(OutOfMemory, AnyFailedAllocationWhileLoadingIsAReportedFailure) {
  const std::vector<FileCase> files = {
      {"config.json", R"({"debug": true, "db": {"host": "h", "ports": [1, 2]}, "service": "x"})"},
      {"config.toml", "debug = true\nservice = \"x\"\n[db]\nhost = \"h\"\n"},
      {"config.yaml", "debug: true\nservice: x\ndb:\n  host: h\n"},
      {"config.hcl", "debug = true\nservice = \"x\"\ndb { host = \"h\" }\n"},
      {"config.properties", "debug=true\nservice=x\ndb.host=h\n"},
      {"config.env", "DEBUG=true\nSERVICE=x\n"},
      {"config.ini", "[db]\nhost = h\n"},
  };
  for (const FileCase& file : files) {
    SCOPED_TRACE(file.name);
    ScratchDir dir;
    dir.write(file.name, file.content);
    const auto load = [] {
      ConfigReader settings;
      return loadConfig(settings);
    };
    allocationsCounted = 0;
    ASSERT_TRUE(load().has_value());
    const long allocations = allocationsCounted;
    allocationsCounted = -1;
    ASSERT_GT(allocations, 0);
    long failures = 0;
    for (long failing = 0; failing < allocations; ++failing) {
      allocationsBeforeFailure = failing;
      auto loaded = load();
      allocationsBeforeFailure = -1;
      if (!loaded) {
        ++failures;
        EXPECT_NE(loaded.error().plainText().find(diagnostics::systemErrorText(diagnostics::outOfMemoryErrorCode())),
                  std::string::npos)
            << "allocation " << failing << ": " << loaded.error().plainText();
      }
    }
    // Most allocations are needed; a load that never failed counted none of its own.
    EXPECT_GT(failures, allocations / 2) << failures << " of " << allocations;
  }
}

}  // namespace
}  // namespace trellium::config
