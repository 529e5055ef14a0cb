#include <windows.h>

#include <string>
#include <vector>

#include "diagnostics/format.h"
#include "diagnostics/system_error.h"
#include "servicemanager/event_log_source.h"
#include "servicemanager/own_program_path.h"
#include "servicemanager/service.h"
#include "servicemanager/service_command_line.h"
#include "servicemanager/service_database.h"
#include "winapi/utf16.h"

namespace trellium::servicemanager {

namespace {

using diagnostics::Error;

// The dependencies as the service control manager takes them: each non-empty
// name followed by a NUL, and one more NUL at the end.
std::wstring dependencyList(const std::vector<std::string>& dependencies) {
  std::wstring list;
  for (const std::string& dependency : dependencies) {
    if (!dependency.empty()) list += winapi::toUtf16(dependency) + L'\0';
  }
  return list.empty() ? list : list + L'\0';
}

const wchar_t* nullWhenEmpty(const std::wstring& text) { return text.empty() ? nullptr : text.c_str(); }

// Undoes the creation of a service that could not be set up completely. The
// error of the failed step is what the caller reports, so this one's is not.
void markForDeletion(const winapi::UniqueService& service) { DeleteService(service.get()); }

}  // namespace

diagnostics::Status Service::Install() const {
  auto program = ownProgramPath();
  if (!program) return std::unexpected(program.error());
  auto manager = connectServiceManager(SC_MANAGER_ALL_ACCESS);
  if (!manager) return std::unexpected(manager.error());
  if (openService(*manager, config_.Name, SERVICE_ALL_ACCESS)) {
    return std::unexpected(Error::foreign(diagnostics::sprintf("service %s already exists", config_.Name)));
  }

  std::vector<std::wstring> arguments;
  for (const std::string& argument : config_.Arguments) arguments.push_back(winapi::toUtf16(argument));
  const std::wstring commandLine = serviceCommandLine(*program, arguments);
  const std::wstring name = winapi::toUtf16(config_.Name);
  const std::wstring displayName = winapi::toUtf16(config_.DisplayName);
  const std::wstring dependencies = dependencyList(config_.Dependencies);
  SC_HANDLE created = CreateServiceW(manager->get(), name.c_str(), nullWhenEmpty(displayName), SERVICE_ALL_ACCESS,
                                     SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_IGNORE,
                                     commandLine.c_str(), nullptr, nullptr, nullWhenEmpty(dependencies), nullptr,
                                     nullptr);
  if (created == nullptr) return std::unexpected(diagnostics::systemError(GetLastError()));
  winapi::UniqueService service(winapi::noteOpened(winapi::HandleKind::Service, created, SERVICE_ALL_ACCESS));

  std::wstring descriptionText = winapi::toUtf16(config_.Description);
  SERVICE_DESCRIPTIONW description{descriptionText.data()};
  if (!ChangeServiceConfig2W(service.get(), SERVICE_CONFIG_DESCRIPTION, &description)) {
    Error failure = diagnostics::systemError(GetLastError());
    markForDeletion(service);
    return std::unexpected(failure);
  }

  // A source key that is there already was left by an earlier uninstall that
  // failed half-way; it serves as it is.
  if (auto source = setupEventLogSource(config_.Name);
      !source && source.error().plainText().find("exists") == std::string::npos) {
    markForDeletion(service);
    return std::unexpected(
        Error::foreign(diagnostics::sprintf("SetupEventLogSource() failed: %s", source.error())));
  }
  return {};
}

}  // namespace trellium::servicemanager
