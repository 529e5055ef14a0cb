#pragma once

#include <expected>
#include <string>
#include <vector>

#include "diagnostics/error.h"
#include "os/command_line.h"
#include "os/environment.h"

namespace trellium::config {

// The configuration of the process: made once by GetConfig, read-only after.
struct Config {
  bool Debug = false;
  bool Verbose = false;
  std::string Service;
  std::string WorkDir;

  // Lists every configuration key with its effective value, secrets masked,
  // as one debug message of the structured logger. Reads the configuration
  // reader, not these fields.
  void Dump() const;

  bool operator==(const Config&) const = default;
};

// The process's configuration from its command line (program name first), the
// GATEWAY_ environment and the configuration file, in falling precedence; a
// variable counts only when non-empty and for a key the file holds. A
// malformed command line or a request for help ends the process. Failures:
// "unable to change directory" when -workdir cannot be entered, "unable to
// load configs" when the file cannot be read, parsed or decoded.
[[gnu::noinline]] diagnostics::Result<Config> GetConfig(
    const std::vector<std::string>& commandLine = os::processArguments(),
    const os::EnvironmentLookup& environment = os::environmentSnapshot());

// Looks for the file in the current directory, reads it and decodes it into a
// new Config. No file is no error. Called by GetConfig only.
[[gnu::noinline]] diagnostics::Result<Config> loadConfig();

}  // namespace trellium::config
