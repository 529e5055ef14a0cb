#include "servicemanager/control.h"

#include <gtest/gtest.h>

#include "diagnostics/system_error.h"
#include "handle_recorder.h"
#include "scm_test_support.h"

namespace trellium::servicemanager {
namespace {

SVCConfig definition(std::string name, std::string displayName) {
  SVCConfig config;
  config.Name = std::move(name);
  config.DisplayName = std::move(displayName);
  return config;
}

TEST(ServiceText, IsTheDisplayNameElseTheName) {
  EXPECT_EQ(Service(definition("gateway", "Gateway")).text(), "Gateway");
  EXPECT_EQ(Service(definition("gateway", "")).text(), "gateway");
}

TEST(Control, ListsTheActionsInOrder) {
  EXPECT_EQ(std::vector<std::string_view>(ControlAction.begin(), ControlAction.end()),
            (std::vector<std::string_view>{"start", "stop", "restart", "install", "uninstall"}));
}

// A name that is not exactly one of the actions does nothing at all.
TEST(Control, RejectsAnythingButAnExactActionName) {
  Service service(definition("trellium-test-control-unknown", "Gateway"));
  for (std::string action : {"Install", "START", " stop", "stop ", "re start", "uninstal", "", "status"}) {
    SCOPED_TRACE("\"" + action + "\"");
    testing::HandleRecorder handles;
    auto result = Control(service, action);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().plainText(), "Failed to " + action + " Gateway: Unknown action " + action);
    EXPECT_EQ(handles.opened(), 0u);
    EXPECT_TRUE(handles.serviceManagerRequests().empty());
  }
}

// Each name reaches its own operation, whose failure is wrapped with the
// action and the service's text and keeps the system's code and kind.
TEST(Control, RunsTheNamedOperation) {
  const std::string name = "trellium-test-control-missing";
  testing::removeService(name);
  Service service(definition(name, "Missing One"));
  const std::string missing = diagnostics::systemErrorText(ERROR_SERVICE_DOES_NOT_EXIST);
  struct Case {
    std::string action;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"start", "Failed to start Missing One: " + missing},
      {"stop", "Failed to stop Missing One: " + missing},
      {"restart", "Failed to restart Missing One: " + missing},
      {"uninstall", "Failed to uninstall Missing One: service " + name + " is not installed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    auto result = Control(service, c.action);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().plainText(), c.message);
    EXPECT_EQ(result.error().systemCode(), static_cast<std::uint32_t>(ERROR_SERVICE_DOES_NOT_EXIST));
    EXPECT_EQ(result.error().kind(), diagnostics::ErrorKind::kNotFound);
  }
}

}  // namespace
}  // namespace trellium::servicemanager
