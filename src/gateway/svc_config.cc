#include "gateway/svc_config.h"

#include "os/file_system.h"
#include "servicemanager/service.h"

namespace trellium::gateway {

SVCConfig makeSVCConfig(std::string directory, std::string_view platform) {
  SVCConfig config;
  config.Name = kServiceName;
  config.DisplayName = "Gateway";
  config.Description = "This is service maps Vantage requests to M-Files.";
  config.WorkingDirectory = directory;
  if (platform == servicemanager::kWindowsServicePlatform) {
    config.Arguments = {"-workdir", std::move(directory)};
  } else {
    config.Dependencies = {"Requires=network.target", "After=network-online.target syslog.target"};
  }
  return config;
}

diagnostics::Result<SVCConfig> NewSVCConfig() {
  auto directory = os::currentDirectory();
  if (!directory) return std::unexpected(diagnostics::addStack(directory.error()));
  return makeSVCConfig(std::move(*directory), servicemanager::platformName());
}

}  // namespace trellium::gateway
