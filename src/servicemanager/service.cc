#include "servicemanager/service.h"

#include <utility>

namespace trellium::servicemanager {

Service::Service(SVCConfig config, ServiceHandler* handler)
    : config_(std::move(config)), handler_(handler) {}

std::string Service::text() const { return config_.DisplayName.empty() ? config_.Name : config_.DisplayName; }

}  // namespace trellium::servicemanager
