#include <gtest/gtest.h>

#include "scm_test_support.h"
#include "servicemanager/stop_timeout.h"

namespace trellium::servicemanager {
namespace {

using std::chrono::milliseconds;
using testing::dwordBytes;
using testing::ScopedStopTimeout;
using testing::stringBytes;

TEST(ReadStopTimeout, ReadsOnlyTextValues) {
  struct Case {
    std::string name;
    DWORD type;
    std::vector<BYTE> data;
    milliseconds timeout;
  };
  const std::vector<Case> cases = {
      {"missing", REG_NONE, {}, kDefaultStopTimeout},
      {"text", REG_SZ, stringBytes(L"5000"), milliseconds(5000)},
      {"expandable text", REG_EXPAND_SZ, stringBytes(L"1500"), milliseconds(1500)},
      {"zero", REG_SZ, stringBytes(L"0"), milliseconds(0)},
      {"letters", REG_SZ, stringBytes(L"soon"), kDefaultStopTimeout},
      {"a DWORD", REG_DWORD, dwordBytes(5000), kDefaultStopTimeout},
      {"a list of texts", REG_MULTI_SZ, stringBytes(std::wstring(L"5000\0", 5)), kDefaultStopTimeout},
      {"text without its NUL", REG_SZ, {'7', 0, '0', 0}, milliseconds(70)},
      {"empty text", REG_SZ, stringBytes(L""), kDefaultStopTimeout},
      {"a long text", REG_SZ, stringBytes(std::wstring(5000, L'0') + L"42"), milliseconds(42)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedStopTimeout value(c.type, c.data);
    EXPECT_EQ(readStopTimeout(), c.timeout);
  }
}

}  // namespace
}  // namespace trellium::servicemanager
