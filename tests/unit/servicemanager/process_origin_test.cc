#include "servicemanager/process_origin.h"

#include <gtest/gtest.h>

namespace trellium::servicemanager {
namespace {

struct OriginCase {
  std::string name;
  std::vector<ProcessEntry> processes;
  bool underWine;
  bool expected;
};

TEST(ProcessOrigin, OnlyServicesExeInSessionZeroIsTheServiceManager) {
  const std::vector<ProcessEntry> others = {{4, 0, "System"}, {9, 1, "explorer.exe"}};
  auto with = [&](ProcessEntry parent) {
    auto list = others;
    list.push_back(parent);
    return list;
  };
  const std::vector<OriginCase> cases = {
      {"services.exe in session 0", with({700, 0, "services.exe"}), false, true},
      {"capitals", with({700, 0, "SERVICES.EXE"}), false, true},
      {"session 1", with({700, 1, "services.exe"}), false, false},
      {"other image", with({700, 0, "cmd.exe"}), false, false},
      {"similar name", with({700, 0, "services.exe.bak"}), false, false},
      {"parent gone", others, false, false},
      {"first entry with the id decides", {{700, 1, "cmd.exe"}, {700, 0, "services.exe"}}, false, false},
      {"wine: session ignored", with({700, 1, "services.exe"}), true, true},
      {"wine: name still decides", with({700, 1, "start.exe"}), true, false},
      {"wine: parent gone", others, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(startedByServiceManager(c.processes, 700, c.underWine), c.expected);
  }
}

}  // namespace
}  // namespace trellium::servicemanager
