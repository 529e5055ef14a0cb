#include "injector/injector.h"

namespace trellium::injector {

diagnostics::Result<gateway::App*> InitializeTrelliumApp() {
  auto conf = config::GetConfig();
  if (!conf) return std::unexpected(conf.error());
  auto definition = gateway::NewSVCConfig();
  if (!definition) return std::unexpected(definition.error());
  return &gateway::NewApp(std::move(*conf), std::move(*definition));
}

}  // namespace trellium::injector
