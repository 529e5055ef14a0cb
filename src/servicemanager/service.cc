#include "servicemanager/service.h"

#include <utility>

#include "servicemanager/process_origin.h"
#include "servicemanager/service_runner.h"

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

diagnostics::Status Service::Run() {
  if (handler_ == nullptr) return std::unexpected(diagnostics::Error::foreign("service has no handler"));
  return runService(*this, *handler_);
}

diagnostics::Result<std::shared_ptr<Logger>> Service::openLogger(
    std::shared_ptr<ErrorQueue> errors) const {
  return openServiceLogger(isInteractive(), config_.Name, std::move(errors));
}

}  // namespace trellium::servicemanager
