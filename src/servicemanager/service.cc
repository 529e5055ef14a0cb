#include "servicemanager/service.h"

#include <utility>

namespace trellium::servicemanager {

std::string_view platformName() { return kWindowsServicePlatform; }

Service::Service(SVCConfig config, ServiceHandler* handler)
    : config_(std::move(config)), handler_(handler) {}

diagnostics::Result<std::unique_ptr<Service>> Service::create(SVCConfig config,
                                                              ServiceHandler& handler) {
  if (config.Name.empty()) return std::unexpected(diagnostics::Error::foreign("service name is empty"));
  if (platformName().empty()) return std::unexpected(diagnostics::Error::foreign("no service manager detected"));
  return std::make_unique<Service>(std::move(config), &handler);
}

std::string Service::text() const { return config_.DisplayName.empty() ? config_.Name : config_.DisplayName; }

}  // namespace trellium::servicemanager
