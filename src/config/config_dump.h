#pragma once

#include <string>

#include "config/config_reader.h"

namespace trellium::config {

// One line per key, in byte order: four spaces, the key, " = " and its
// effective value in plain form ("<nil>" for none). Keys containing
// ".password" or "passphrase" show "********" and are not looked up at all.
std::string dumpText(const ConfigReader& reader);

}  // namespace trellium::config
