#include "servicemanager/control.h"

#include "diagnostics/format.h"

namespace trellium::servicemanager {

namespace {

using Operation = diagnostics::Status (Service::*)() const;

// In the order of ControlAction.
constexpr std::array<Operation, ControlAction.size()> kOperations = {
    &Service::Start, &Service::Stop, &Service::Restart, &Service::Install, &Service::Uninstall};

diagnostics::Status run(const Service& service, std::string_view action) {
  for (std::size_t i = 0; i < ControlAction.size(); ++i) {
    if (ControlAction[i] == action) return (service.*kOperations[i])();
  }
  return std::unexpected(diagnostics::Error::foreign(diagnostics::sprintf("Unknown action %s", action)));
}

}  // namespace

diagnostics::Status Control(const Service& service, std::string_view action) {
  diagnostics::Status result = run(service, action);
  if (result) return {};
  return std::unexpected(
      diagnostics::wrapMessage(result.error(), diagnostics::sprintf("Failed to %s %v", action, service.text())));
}

}  // namespace trellium::servicemanager
