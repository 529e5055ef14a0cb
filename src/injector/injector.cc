#include "injector/injector.h"

#include "servicemanager/service_runner.h"

namespace trellium::injector {

diagnostics::Result<gateway::App*> InitializeTrelliumApp() {
  servicemanager::prepareServiceRun();
  auto conf = config::GetConfig();
  if (!conf) return std::unexpected(conf.error());
  auto definition = gateway::NewSVCConfig();
  if (!definition) return std::unexpected(definition.error());
  return &gateway::NewApp(std::move(*conf), std::move(*definition));
}

}  // namespace trellium::injector
