#include "gateway/svc_config.h"

#include <gtest/gtest.h>

namespace trellium::gateway {
namespace {

using Texts = std::vector<std::string>;

struct PlatformCase {
  std::string platform;
  Texts arguments;
  Texts dependencies;
};

TEST(MakeSVCConfig, PlatformChoosesArgumentsOrDependencies) {
  const std::string dir = "C:\\Program Files\\gw";
  const Texts networkDependencies = {"Requires=network.target", "After=network-online.target syslog.target"};
  const std::vector<PlatformCase> cases = {
      {"windows-service", {"-workdir", dir}, {}},
      {"", {}, networkDependencies},
      {"linux-systemd", {}, networkDependencies},
      {"Windows-Service", {}, networkDependencies},
      {"windows-service ", {}, networkDependencies},
      {std::string("windows-service\0", 16), {}, networkDependencies},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("platform \"" + c.platform + "\"");
    SVCConfig config = makeSVCConfig(dir, c.platform);
    EXPECT_EQ(config.Name, "gateway");
    EXPECT_EQ(config.DisplayName, "Gateway");
    EXPECT_EQ(config.Description, "This is service maps Vantage requests to M-Files.");
    EXPECT_EQ(config.WorkingDirectory, dir);
    EXPECT_EQ(config.Arguments, c.arguments);
    EXPECT_EQ(config.Dependencies, c.dependencies);
  }
}

}  // namespace
}  // namespace trellium::gateway
