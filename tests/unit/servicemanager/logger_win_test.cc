#include "servicemanager/logger.h"

#include <gtest/gtest.h>

#include "servicemanager/event_logger_win.h"
#include "servicemanager/stderr_logger.h"

namespace trellium::servicemanager {
namespace {

TEST(OpenServiceLogger, InteractiveProcessGetsTheConsoleLogger) {
  auto logger = openServiceLogger(true, "gateway", std::make_shared<ErrorQueue>());
  ASSERT_TRUE(logger) << logger.error().plainText();
  EXPECT_EQ(*logger, stderrLogger());
}

TEST(OpenServiceLogger, ServiceProcessGetsAnEventLogger) {
  auto logger = openServiceLogger(false, "gateway", std::make_shared<ErrorQueue>());
  ASSERT_TRUE(logger) << logger.error().plainText();
  EXPECT_NE(dynamic_cast<EventLogger*>(logger->get()), nullptr);
}

}  // namespace
}  // namespace trellium::servicemanager
