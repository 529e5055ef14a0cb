#pragma once

#include <expected>
#include <istream>
#include <string>

#include "config/value.h"

namespace trellium::config::formats {

// Every format reader turns a whole document into its top map, or gives the
// reader's own message (naming the line, and the column where known) on a
// syntax error. Readers never throw.
using ReadResult = std::expected<Map, std::string>;

ReadResult readJson(std::istream& in);
ReadResult readToml(std::istream& in);
ReadResult readYaml(std::istream& in);
ReadResult readHcl(std::istream& in);
ReadResult readJavaProperties(std::istream& in);
ReadResult readDotenv(std::istream& in);
ReadResult readIni(std::istream& in);

}  // namespace trellium::config::formats
