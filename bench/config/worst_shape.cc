#include "worst_shape.h"

#include <string>
#include <vector>

namespace trellium::bench {

namespace {

// Level i's name: letters only, so that every format takes it bare.
std::string levelName(std::size_t level, std::size_t length) {
  std::string name(length, 'a' + static_cast<char>(level % 26));
  name.front() = 'l';
  return name;
}

std::vector<std::string> levelNames(const WorstShape& shape) {
  std::vector<std::string> names;
  for (std::size_t level = 0; level < shape.maps; ++level) names.push_back(levelName(level, shape.nameLength));
  return names;
}

std::string leafName(std::size_t leaf) { return "k" + std::to_string(leaf); }

std::string joined(const std::vector<std::string>& names, char separator) {
  std::string text;
  for (const std::string& name : names) text += name + separator;
  return text;
}

std::string json(const WorstShape& shape) {
  std::string text = "{\"service\": \"probe\", ";
  for (const std::string& name : levelNames(shape)) text += "\"" + name + "\": {";
  for (std::size_t leaf = 0; leaf < shape.leaves; ++leaf) {
    text += (leaf ? ", \"" : "\"") + leafName(leaf) + "\": " + std::to_string(leaf);
  }
  text.append(shape.maps, '}');
  return text + "}\n";
}

std::string yaml(const WorstShape& shape) {
  std::string text = "service: probe\n";
  std::string indent;
  for (const std::string& name : levelNames(shape)) {
    text += indent + name + ":\n";
    indent += "  ";
  }
  for (std::size_t leaf = 0; leaf < shape.leaves; ++leaf) text += indent + leafName(leaf) + ": " + std::to_string(leaf) + "\n";
  return text;
}

// A table header or section naming the whole path once, then the leaves.
std::string headed(const WorstShape& shape, const char* assign) {
  std::string path = joined(levelNames(shape), '.');
  path.pop_back();
  std::string text = std::string("service") + assign + "\"probe\"\n[" + path + "]\n";
  for (std::size_t leaf = 0; leaf < shape.leaves; ++leaf) text += leafName(leaf) + assign + std::to_string(leaf) + "\n";
  return text;
}

std::string hcl(const WorstShape& shape) {
  std::string text = "service = \"probe\"\n";
  for (const std::string& name : levelNames(shape)) text += name + " {\n";
  for (std::size_t leaf = 0; leaf < shape.leaves; ++leaf) text += leafName(leaf) + " = " + std::to_string(leaf) + "\n";
  text.append(shape.maps, '}');
  return text + "\n";
}

// Every key spelled in full on its own line.
std::string spelledOut(const WorstShape& shape, char separator) {
  const std::string path = joined(levelNames(shape), separator);
  std::string text = "service=probe\n";
  for (std::size_t leaf = 0; leaf < shape.leaves; ++leaf) text += path + leafName(leaf) + "=" + std::to_string(leaf) + "\n";
  return text;
}

}  // namespace

std::string worstShapeDocument(Format format, const WorstShape& shape) {
  switch (format) {
    case Format::Json: return json(shape);
    case Format::Toml: return headed(shape, " = ");
    case Format::Yaml: return yaml(shape);
    case Format::Hcl: return hcl(shape);
    case Format::Ini: return headed(shape, " = ");
    case Format::JavaProperties: return spelledOut(shape, '.');
    case Format::Dotenv: return spelledOut(shape, '_');
  }
  return {};
}

}  // namespace trellium::bench
