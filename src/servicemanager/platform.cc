#include "servicemanager/platform.h"

namespace trellium::servicemanager {

std::string_view platformName() { return kWindowsServicePlatform; }

}  // namespace trellium::servicemanager
