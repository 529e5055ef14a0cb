#include "config/flag_set.h"

#include "diagnostics/format.h"

namespace trellium::config {

namespace {

ParseOutcome failure(std::string message) { return {ParseOutcome::Kind::kFailed, std::move(message)}; }

}  // namespace

bool parseBoolean(const std::string& text, bool& value) {
  static const std::set<std::string> kTrue = {"1", "t", "T", "TRUE", "true", "True"};
  static const std::set<std::string> kFalse = {"0", "f", "F", "FALSE", "false", "False"};
  if (kTrue.contains(text)) return value = true, true;
  if (kFalse.contains(text)) return value = false, true;
  return false;
}

void FlagSet::defineSwitch(const std::string& name, const std::string& usage) {
  options_[name] = Option{usage, true, false, {}};
}

void FlagSet::defineText(const std::string& name, const std::string& usage) {
  options_[name] = Option{usage, false, false, {}};
}

bool FlagSet::switchValue(const std::string& name) const { return options_.at(name).switchValue; }

const std::string& FlagSet::textValue(const std::string& name) const { return options_.at(name).textValue; }

ParseOutcome FlagSet::parse(std::span<const std::string> arguments) {
  parsed_ = true;
  bool done = false;
  while (!done) {
    ParseOutcome outcome = parseOne(arguments, done);
    if (outcome.kind != ParseOutcome::Kind::kParsed) return outcome;
  }
  remaining_.assign(arguments.begin(), arguments.end());
  return {};
}

ParseOutcome FlagSet::parseOne(std::span<const std::string>& arguments, bool& done) {
  if (arguments.empty()) return done = true, ParseOutcome{};
  const std::string& argument = arguments.front();
  if (argument.size() < 2 || argument[0] != '-') return done = true, ParseOutcome{};
  std::size_t dashes = 1;
  if (argument[1] == '-') {
    if (argument.size() == 2) {
      arguments = arguments.subspan(1);
      return done = true, ParseOutcome{};
    }
    dashes = 2;
  }
  std::string name = argument.substr(dashes);
  if (name.empty() || name[0] == '-' || name[0] == '=') {
    return failure(diagnostics::sprintf("bad flag syntax: %s", argument));
  }
  arguments = arguments.subspan(1);

  bool hasValue = false;
  std::string value;
  if (std::size_t equals = name.find('=', 1); equals != std::string::npos) {
    value = name.substr(equals + 1);
    name.resize(equals);
    hasValue = true;
  }

  auto found = options_.find(name);
  if (found == options_.end()) {
    if (name == "help" || name == "h") return {ParseOutcome::Kind::kHelpRequested, {}};
    return failure(diagnostics::sprintf("flag provided but not defined: -%s", name));
  }
  Option& option = found->second;
  if (option.isSwitch) {
    if (!hasValue) {
      option.switchValue = true;
    } else if (!parseBoolean(value, option.switchValue)) {
      return failure(diagnostics::sprintf("invalid boolean value %q for -%s: %v", value, name, "parse error"));
    }
  } else {
    if (!hasValue) {
      if (arguments.empty()) return failure(diagnostics::sprintf("flag needs an argument: -%s", name));
      value = arguments.front();
      arguments = arguments.subspan(1);
    }
    option.textValue = value;
  }
  given_.insert(name);
  return {};
}

std::string FlagSet::usage() const {
  std::string out = diagnostics::sprintf("Usage of %s:\n", programName_);
  for (const auto& [name, option] : options_) {
    out += "  -" + name;
    if (!option.isSwitch) out += " string";
    out += "\n    \t" + option.usage + "\n";
  }
  return out;
}

}  // namespace trellium::config
