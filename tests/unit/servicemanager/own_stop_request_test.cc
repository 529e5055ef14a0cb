#include "servicemanager/own_stop_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trellium::servicemanager {
namespace {

TEST(ShouldRequestOwnStop, OnlyForARunStillGoingInThisProcess) {
  constexpr std::uint32_t self = 4242;
  struct Case {
    std::string name;
    RunProgress run;
    std::uint32_t serviceProcess;
    bool send;
  };
  const std::vector<Case> cases = {
      {"running here", {false, false}, self, true},
      {"running in another process", {false, false}, 77, false},
      {"running in no process", {false, false}, 0, false},
      {"stop taken", {true, false}, self, false},
      {"stopped reported", {false, true}, self, false},
      {"stop taken and stopped reported", {true, true}, self, false},
      {"stopped here, another process now", {true, true}, 77, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shouldRequestOwnStop(c.run, c.serviceProcess, self), c.send);
  }
}

}  // namespace
}  // namespace trellium::servicemanager
