#pragma once

#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace trellium::config {

// What one parse of the command line came to.
struct ParseOutcome {
  enum class Kind { kParsed, kHelpRequested, kFailed };
  Kind kind = Kind::kParsed;
  std::string message;  // for kFailed: the message, without the usage listing
};

// Command-line options in the single-dash style: -name, --name, -name=value;
// switches take only attached values, text options also the next argument.
class FlagSet {
 public:
  explicit FlagSet(std::string programName) : programName_(std::move(programName)) {}

  void defineSwitch(const std::string& name, const std::string& usage);
  void defineText(const std::string& name, const std::string& usage);

  // Parses the arguments that follow the program name. Stops without error at
  // "--", at a lone "-" and at the first argument that is not an option.
  ParseOutcome parse(std::span<const std::string> arguments);

  bool switchValue(const std::string& name) const;
  const std::string& textValue(const std::string& name) const;
  bool given(const std::string& name) const { return given_.contains(name); }
  bool parsed() const { return parsed_; }
  const std::vector<std::string>& remaining() const { return remaining_; }

  // "Usage of <program>:" and two lines per option, in order of name.
  std::string usage() const;

 private:
  struct Option {
    std::string usage;
    bool isSwitch = false;
    bool switchValue = false;
    std::string textValue;
  };

  ParseOutcome parseOne(std::span<const std::string>& arguments, bool& done);

  std::string programName_;
  std::map<std::string, Option> options_;
  std::set<std::string> given_;
  std::vector<std::string> remaining_;
  bool parsed_ = false;
};

// Reads a switch's attached value: 1 t T TRUE true True, 0 f F FALSE false False.
bool parseBoolean(const std::string& text, bool& value);

}  // namespace trellium::config
