#include "os/file_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "diagnostics/system_error.h"
#include "unit/support/scratch_dir.h"

namespace trellium::os {
namespace {

using testing::ScratchDir;
using testing::toUtf8;

// A failed file-system call keeps the system's code and kind beside its text,
// so a caller can tell a missing path from any other failure without reading
// the words, which differ by platform and language.
TEST(FileSystem, FailuresKeepTheSystemsCodeAndKind) {
  struct Case {
    std::string name;
    std::string operation;
    std::string path;
    std::function<diagnostics::Error(const std::string&)> call;
    diagnostics::ErrorKind kind;
  };
  ScratchDir dir;
  const std::string file = toUtf8(dir.write("present.txt", "x"));
  // No error when the call succeeds, which the checks below then report.
  auto read = [](const std::string& path) {
    auto content = readWholeFile(path);
    return content ? diagnostics::Error() : content.error();
  };
  auto change = [](const std::string& path) {
    auto changed = changeDirectory(path);
    return changed ? diagnostics::Error() : changed.error();
  };
  const std::vector<Case> cases = {
      {"read of a missing file", "open", toUtf8(dir.path() / "missing.txt"), read, diagnostics::ErrorKind::kNotFound},
      {"read in a missing folder", "open", toUtf8(dir.path() / "missing" / "config.json"), read,
       diagnostics::ErrorKind::kNotFound},
      {"change into a missing folder", "chdir", toUtf8(dir.path() / "missing" / "deeper"), change,
       diagnostics::ErrorKind::kNotFound},
      {"change into a file", "chdir", file, change, diagnostics::ErrorKind::kOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    diagnostics::Error error = c.call(c.path);
    EXPECT_NE(error.systemCode(), 0u);
    EXPECT_EQ(error.kind(), c.kind);
    EXPECT_EQ(error.plainText(), c.operation + " " + c.path + ": " + diagnostics::systemErrorText(error.systemCode()));
  }
}

}  // namespace
}  // namespace trellium::os
