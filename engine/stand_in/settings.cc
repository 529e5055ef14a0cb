#include "settings.h"

#include <charconv>
#include <fstream>
#include <string>
#include <string_view>

namespace stand_in {

namespace {

std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r";
  std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

template <typename Number>
void parseNumber(std::string_view text, Number& target) {
  Number value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc() && end == text.data() + text.size()) target = value;
}

}  // namespace

Settings parseSettings(std::istream& in) {
  Settings settings;
  std::string line;
  while (std::getline(in, line)) {
    std::string_view text = line;
    std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = trim(text.substr(0, equals));
    std::string_view value = trim(text.substr(equals + 1));
    if (key == "start") {
      if (value == "return") settings.start = StartMode::Return;
      if (value == "block") settings.start = StartMode::Block;
      if (value == "hang") settings.start = StartMode::Hang;
    } else if (key == "start_result") {
      parseNumber(value, settings.startResult);
    } else if (key == "start_delay_ms") {
      parseNumber(value, settings.startDelayMs);
    } else if (key == "start_after_stop_ms") {
      parseNumber(value, settings.startAfterStopMs);
    } else if (key == "stop_delay_ms") {
      parseNumber(value, settings.stopDelayMs);
    } else if (key == "stop") {
      settings.stopHangs = value == "hang";
    }
  }
  return settings;
}

Settings currentSettings() {
  std::ifstream file("tolvane-stand-in.txt");
  if (!file) return Settings{};
  return parseSettings(file);
}

}  // namespace stand_in
