#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "handle_recorder.h"
#include "scm_test_support.h"
#include "servicemanager/control.h"

namespace trellium::servicemanager {
namespace {

Service named(const std::string& name) {
  SVCConfig config;
  config.Name = name;
  return Service(config);
}

// What an action takes and closes, on its way to success or to each failure
// that Wine's service manager can be brought to: every handle is closed, the
// last opened first, so the service's before the manager's.
TEST(HandleOrder, EveryPathClosesWhatItOpened) {
  struct Case {
    std::string name;
    std::function<void(const std::string& service, const std::wstring& release)> arrange;
    std::string action;
    std::vector<std::string> events;
  };
  auto nothing = [](const std::string&, const std::wstring&) {};
  auto registered = [](const std::string& service, const std::wstring&) { testing::registerTestService(service); };
  auto running = [](const std::string& service, const std::wstring&) {
    testing::registerTestService(service);
    ASSERT_TRUE(named(service).Start());
    ASSERT_TRUE(testing::awaitState(service, SERVICE_RUNNING));
  };
  auto stubborn = [](const std::string& service, const std::wstring& release) {
    testing::registerTestService(service, L"ignore-stop " + release);
    ASSERT_TRUE(named(service).Start());
    ASSERT_TRUE(testing::awaitState(service, SERVICE_RUNNING));
  };
  auto installedWithoutSource = [](const std::string& service, const std::wstring&) {
    ASSERT_TRUE(named(service).Install());
    testing::deleteSourceKey(service);
  };
  const std::vector<Case> cases = {
      {"install",
       nothing,
       "install",
       {"open manager 0xf003f", "open service 0xf01ff", "open key 0x4", "open key 0x2", "close key", "close key",
        "close service", "close manager"}},
      {"install over an installed service",
       registered,
       "install",
       {"open manager 0xf003f", "open service 0xf01ff", "close service", "close manager"}},
      {"uninstall of a missing service", nothing, "uninstall", {"open manager 0xf003f", "close manager"}},
      {"uninstall without its source",
       installedWithoutSource,
       "uninstall",
       {"open manager 0xf003f", "open service 0xf01ff", "open key 0x2", "close key", "close service",
        "close manager"}},
      {"start of a missing service", nothing, "start", {"open manager 0x5", "close manager"}},
      {"start of a running service",
       running,
       "start",
       {"open manager 0x5", "open service 0x35", "close service", "close manager"}},
      {"stop of a stopped service",
       registered,
       "stop",
       {"open manager 0x5", "open service 0x35", "close service", "close manager"}},
      {"restart of a stopped service",
       registered,
       "restart",
       {"open manager 0x5", "open service 0x35", "close service", "close manager"}},
      {"stop past the deadline",
       stubborn,
       "stop",
       {"open manager 0x5", "open service 0x35", "open key 0x20019", "close key", "open timer 0x1f0003",
        "close timer", "close service", "close manager"}},
      {"restart past the deadline",
       stubborn,
       "restart",
       {"open manager 0x5", "open service 0x35", "open process 0x100000", "open key 0x20019", "close key",
        "open timer 0x1f0003", "close timer", "close process", "close service", "close manager"}},
  };

  testing::ScopedStopTimeout timeout(L"0");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string name = "trellium-test-handles-" + std::to_string(i);
    const std::wstring releaseName = winapi::toUtf16(name);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str());
    testing::removeService(name);
    c.arrange(name, releaseName);

    std::vector<std::string> events;
    {
      testing::HandleRecorder handles;
      // The handles are what this test looks at; each action's outcome has tests of its own.
      std::ignore = Control(named(name), c.action);
      events = handles.events();
      EXPECT_EQ(handles.stillOpen(), 0u);
      EXPECT_TRUE(handles.outOfOrder().empty());
    }
    EXPECT_EQ(events, c.events);

    SetEvent(release);
    testing::removeService(name);
    CloseHandle(release);
  }
}

}  // namespace
}  // namespace trellium::servicemanager
