/*
 * Picks a reader by exact, case-sensitive match of the extension without its dot, so "JSON",
 * ".json", an empty or an unknown extension all end at readIni.
 */
#include "config/formats/format_reader.h"

namespace trellium::config::formats {

FormatReader readerForExtension(std::string_view extension) {
  if (extension == "json") return readJson;
  if (extension == "toml") return readToml;
  if (extension == "yaml" || extension == "yml") return readYaml;
  if (extension == "properties" || extension == "props" || extension == "prop") return readJavaProperties;
  if (extension == "hcl" || extension == "tfvars") return readHcl;
  if (extension == "dotenv" || extension == "env") return readDotenv;
  return readIni;
}

}  // namespace trellium::config::formats
