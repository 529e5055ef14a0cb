#include "servicemanager/stop_timeout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trellium::servicemanager {
namespace {

using std::chrono::milliseconds;

TEST(ParseStopTimeout, TakesSignedDecimalMillisecondsElseTheDefault) {
  struct Case {
    std::string text;
    milliseconds timeout;
  };
  const std::vector<Case> cases = {
      {"5000", milliseconds(5000)},
      {"0", milliseconds(0)},
      {"+250", milliseconds(250)},
      {"007", milliseconds(7)},
      {"9223372036854775807", milliseconds(9223372036854775807)},
      {"-5", milliseconds(0)},
      {"-9223372036854775808", milliseconds(0)},
      {"", kDefaultStopTimeout},
      {"abc", kDefaultStopTimeout},
      {"12s", kDefaultStopTimeout},
      {" 5000", kDefaultStopTimeout},
      {"5000 ", kDefaultStopTimeout},
      {"+", kDefaultStopTimeout},
      {"-", kDefaultStopTimeout},
      {"+-5", kDefaultStopTimeout},
      {"++5", kDefaultStopTimeout},
      {"--5", kDefaultStopTimeout},
      {"0x10", kDefaultStopTimeout},
      {"1.5", kDefaultStopTimeout},
      {"9223372036854775808", kDefaultStopTimeout},
      {"-9223372036854775809", kDefaultStopTimeout},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(parseStopTimeout(c.text), c.timeout);
  }
  EXPECT_EQ(kDefaultStopTimeout, milliseconds(20000));
}

}  // namespace
}  // namespace trellium::servicemanager
