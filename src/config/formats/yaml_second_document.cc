#include "config/formats/yaml_second_document.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

#include <sstream>

namespace trellium::config::formats {
namespace {

// Passes over a document's events.
class IgnoredEvents : public YAML::EventHandler {
 public:
  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
  void OnAlias(const YAML::Mark&, YAML::anchor_t) override {}
  void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t, const std::string&) override {}
  void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
  void OnSequenceEnd() override {}
  void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
  void OnMapEnd() override {}
};

// Notes where a document starts ("---", or its first token).
class DocumentStart : public IgnoredEvents {
 public:
  void OnDocumentStart(const YAML::Mark& mark) override { start = mark; }
  std::optional<YAML::Mark> start;
};

}  // namespace

std::optional<YAML::Mark> secondDocumentStart(const std::string& text) {
  std::istringstream in(text);
  YAML::Parser parser(in);
  IgnoredEvents first;
  DocumentStart second;
  try {
    if (parser.HandleNextDocument(first)) parser.HandleNextDocument(second);
  } catch (const YAML::Exception&) {
    // The first document's own error is the loader's to report; one in the
    // second comes after its start, which is noted by then.
  }
  return second.start;
}

}  // namespace trellium::config::formats
