#include <gtest/gtest.h>

#include <map>

#include "diagnostics/system_error.h"
#include "scm_test_support.h"
#include "unit/support/import_hook_win.h"
#include "servicemanager/control.h"
#include "servicemanager/service_command_line.h"

namespace trellium::servicemanager {
namespace {

using testing::dwordBytes;
using testing::StoredValue;
using testing::stringBytes;

constexpr char kDirectory[] = "C:\\Program Files\\trellium test";

const std::vector<StoredValue> kSourceValues = {
    {L"CustomSource", REG_DWORD, dwordBytes(1)},
    {L"EventMessageFile", REG_EXPAND_SZ, stringBytes(L"%SystemRoot%\\System32\\EventCreate.exe")},
    {L"TypesSupported", REG_DWORD, dwordBytes(7)},
};

// Each test installs under a name of its own and removes it before and after.
class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::removeService(name_); }
  void TearDown() override { testing::removeService(name_); }

  SVCConfig definition() const {
    SVCConfig config;
    config.Name = name_;
    config.DisplayName = "Trellium Test";
    config.Description = "Maps test requests.";
    config.WorkingDirectory = kDirectory;
    config.Arguments = {"-workdir", kDirectory};
    return config;
  }

  const std::string name_ =
      std::string("trellium-test-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
};

TEST_F(InstallTest, RegistersTheServiceAndItsEventSource) {
  Service service(definition());
  ASSERT_TRUE(Control(service, "install"));

  auto config = testing::queryConfig(name_);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->type, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
  EXPECT_EQ(config->start, static_cast<DWORD>(SERVICE_AUTO_START));
  EXPECT_EQ(config->errorControl, static_cast<DWORD>(SERVICE_ERROR_IGNORE));
  EXPECT_EQ(config->binary, quoteArgument(testing::ownProgram()) + L" -workdir \"C:\\Program Files\\trellium test\"");
  EXPECT_EQ(config->dependencies, L"");
  EXPECT_EQ(config->account, L"LocalSystem");
  EXPECT_EQ(config->displayName, L"Trellium Test");
  EXPECT_EQ(config->description, L"Maps test requests.");

  auto state = testing::queryState(name_);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->state, static_cast<DWORD>(SERVICE_STOPPED)) << "installing must not start the service";

  EXPECT_EQ(testing::sourceValues(name_), kSourceValues);
}

// Read from the service's key: Wine's QueryServiceConfigW reports neither.
TEST_F(InstallTest, PassesDependenciesAndNoEmptyDisplayName) {
  SVCConfig config = definition();
  config.DisplayName = "";
  config.Dependencies = {"", "trellium-test-first", "", "trellium-test-second"};
  ASSERT_TRUE(Service(config).Install());

  std::map<std::wstring, StoredValue> values;
  for (auto& value : testing::keyValues(L"SYSTEM\\CurrentControlSet\\Services\\" + winapi::toUtf16(name_))) {
    values[value.name] = value;
  }
  ASSERT_TRUE(values.contains(L"DependOnService"));
  EXPECT_EQ(values[L"DependOnService"].type, static_cast<DWORD>(REG_MULTI_SZ));
  EXPECT_EQ(values[L"DependOnService"].data,
            stringBytes(std::wstring(L"trellium-test-first\0trellium-test-second\0", 41)));
  EXPECT_FALSE(values.contains(L"DisplayName"));
}

TEST_F(InstallTest, FailsWhenInstalledAndChangesNothing) {
  ASSERT_TRUE(Service(definition()).Install());
  auto before = testing::queryConfig(name_);

  SVCConfig changed = definition();
  changed.Description = "Another description.";
  changed.Arguments = {"-workdir", "C:\\elsewhere"};
  auto result = Control(Service(changed), "install");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().plainText(), "Failed to install Trellium Test: service " + name_ + " already exists");
  EXPECT_EQ(result.error().kind(), diagnostics::ErrorKind::kAlreadyExists);
  EXPECT_EQ(testing::queryConfig(name_), before);
  EXPECT_EQ(testing::sourceValues(name_), kSourceValues);
}

// A source key left by an uninstall that failed half-way serves as it is.
TEST_F(InstallTest, KeepsAnEventSourceLeftBehind) {
  std::wstring path = std::wstring(kApplicationLogKey) + L"\\" + winapi::toUtf16(name_);
  DWORD customSource = 5;
  ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, path.c_str(), L"CustomSource", REG_DWORD, &customSource, 4),
            ERROR_SUCCESS);
  const std::vector<StoredValue> leftBehind = {{L"CustomSource", REG_DWORD, dwordBytes(5)}};

  ASSERT_TRUE(Service(definition()).Install());
  EXPECT_TRUE(testing::serviceExists(name_));
  EXPECT_EQ(testing::sourceValues(name_), leftBehind);

  auto again = setupEventLogSource(name_);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().plainText(),
            "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" + name_ + " registry key already exists");
  EXPECT_EQ(again.error().kind(), diagnostics::ErrorKind::kAlreadyExists);
  EXPECT_EQ(testing::sourceValues(name_), leftBehind);
}

// Makes every RegSetValueExW of this program fail with `code`.
class RefusedRegistryWrite {
 public:
  explicit RefusedRegistryWrite(DWORD code) { refusal = code; }

 private:
  static LSTATUS WINAPI refuse(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD) {
    return static_cast<LSTATUS>(refusal);
  }
  static inline DWORD refusal = ERROR_SUCCESS;
  trellium::testing::ImportHook hook_{"RegSetValueExW", reinterpret_cast<void*>(&refuse)};
};

// Only a source key that is there already lets an install pass; any other
// failure to register the source undoes the registration, whatever its text
// says.
TEST_F(InstallTest, UndoesTheRegistrationWhenTheSourceCannotBeWritten) {
  for (DWORD code : {ERROR_ACCESS_DENIED, ERROR_CLASS_ALREADY_EXISTS, ERROR_KEY_DELETED}) {
    SCOPED_TRACE(code);
    testing::removeService(name_);
    diagnostics::Status result;
    {
      RefusedRegistryWrite refused(code);
      result = Control(Service(definition()), "install");
    }
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().plainText(),
              "Failed to install Trellium Test: SetupEventLogSource() failed: " + diagnostics::systemErrorText(code));
    EXPECT_EQ(result.error().systemCode(), static_cast<std::uint32_t>(code));
    EXPECT_TRUE(testing::awaitState(name_, 0)) << "the service is still registered";
  }
}

TEST_F(InstallTest, UninstallRemovesServiceAndSourceOnce) {
  Service service(definition());
  ASSERT_TRUE(service.Install());

  ASSERT_TRUE(Control(service, "uninstall"));
  EXPECT_TRUE(testing::awaitState(name_, 0));
  EXPECT_FALSE(testing::sourceKeyExists(name_));

  auto again = Control(service, "uninstall");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().plainText(), "Failed to uninstall Trellium Test: service " + name_ + " is not installed");
}

TEST_F(InstallTest, UninstallWithoutSourceStillMarksTheServiceForDeletion) {
  Service service(definition());
  ASSERT_TRUE(service.Install());
  testing::deleteSourceKey(name_);

  auto result = Control(service, "uninstall");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().plainText(), "Failed to uninstall Trellium Test: RemoveEventLogSource() failed: " +
                                            diagnostics::systemErrorText(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(result.error().systemCode(), static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(testing::awaitState(name_, 0));
}

}  // namespace
}  // namespace trellium::servicemanager
