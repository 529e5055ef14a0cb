// The differential corpus (tests/differential/README.md): every case of the
// hand-written readers, read by the program, must give what the format's
// reference implementation gave (NAME.expected, written by
// tools/differential/regenerate.sh), or what NAME.differs says the program
// gives on purpose, and why.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "config/formats/format_reader.h"

namespace trellium::config::formats {
namespace {

namespace fs = std::filesystem;
using Reader = FormatReader;

struct Format {
  std::string folder;
  std::string extension;
  Reader reader;
  // The reference lists flat keys ("a.b"), as the program looks them up;
  // for HCL it shows the tree.
  bool flat;
};

const Format kFormats[] = {
    {"properties", ".properties", readJavaProperties, true},
    {"hcl", ".hcl", readHcl, false},
    {"ini", ".ini", readIni, true},
    {"dotenv", ".env", readDotenv, true},
};

fs::path corpusRoot() {
  // ctest gives the Windows tests the source folder; the native build finds
  // it from this file's own place.
  if (const char* source = std::getenv("TRELLIUM_SOURCE"); source != nullptr && *source != '\0') {
    return fs::path(source) / "tests" / "differential";
  }
  return fs::path(__FILE__).parent_path() / ".." / ".." / ".." / "differential";
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The length of the UTF-8 sequence at `i` (overlong forms, surrogates and
// values past U+10FFFF refused), or 0 when the byte there starts none.
std::size_t utf8SequenceAt(std::string_view text, std::size_t i, char32_t& codePoint) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, min = 0x80, codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, min = 0x800, codePoint = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, min = 0x10000, codePoint = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (byte(k) & 0x3F);
  }
  if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
  return length;
}

// The corpus's rendering of text (README.md there), the same as the
// reference programs write.
std::string renderString(std::string_view text) {
  std::string out = "\"";
  char escaped[16];
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const std::size_t length = utf8SequenceAt(text, i, c);
    if (length == 0) {
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[i]));
      out += escaped;
      ++i;
      continue;
    }
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F || c == 0xFEFF) {
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out + "\"";
}

std::string render(const Value& value);

std::vector<std::string> renderEntries(const Map& map) {
  std::vector<std::string> entries;
  for (const auto& [key, element] : map) entries.push_back(renderString(key) + ": " + render(element));
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += separator;
    joined += parts[i];
  }
  return joined;
}

std::string render(const Value& value) {
  if (value.is<std::string>()) return renderString(value.as<std::string>());
  if (value.is<bool>()) return value.as<bool>() ? "true" : "false";
  if (value.is<std::int64_t>()) return std::to_string(value.as<std::int64_t>());
  if (value.is<double>()) {
    char digits[64];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, value.as<double>(), std::chars_format::scientific).ptr;
    return std::string(digits, end);
  }
  if (value.is<List>()) {
    std::vector<std::string> parts;
    for (const Value& element : value.as<List>()) parts.push_back(render(element));
    return "[" + join(parts, ", ") + "]";
  }
  if (value.is<Map>()) return "{" + join(renderEntries(value.as<Map>()), ", ") + "}";
  if (value.is<DateTime>()) return "datetime " + renderString(value.as<DateTime>().text);
  return "null";
}

// The leaves of the tree under their keys joined by ".", as the program looks them up.
void flatten(const Map& map, const std::string& prefix, Map& flat) {
  for (const auto& [key, value] : map) {
    const std::string path = prefix + key;
    if (value.is<Map>()) {
      flatten(value.as<Map>(), path + ".", flat);
    } else {
      flat.insert_or_assign(path, value);
    }
  }
}

// The program's reading in the corpus's rendering; a refusal is "error: "
// and the program's message.
std::string programReading(const Format& format, const std::string& input) {
  std::istringstream in(input);
  const ReadResult result = format.reader(in, {});
  if (!result) return "error: " + result.error().message + "\n";
  Map shown;
  if (format.flat) {
    flatten(*result, "", shown);
  } else {
    shown = *result;
  }
  const std::vector<std::string> entries = renderEntries(shown);
  return entries.empty() ? "{}\n" : join(entries, "\n") + "\n";
}

// Refusals are compared as refusals: each reader words its own messages.
std::string comparable(const std::string& reading) {
  return reading.starts_with("error:") ? "error\n" : reading;
}

// NAME.differs: "why: " lines say why the program differs from the
// reference on purpose; "program: " lines hold what the program gives.
struct Difference {
  std::string why;
  std::string program;
};

Difference readDifference(const fs::path& path) {
  Difference difference;
  std::istringstream lines(readFile(path));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("why: ")) {
      difference.why += line.substr(5) + "\n";
    } else if (line.starts_with("program: ")) {
      difference.program += line.substr(9) + "\n";
    } else if (!line.empty()) {
      ADD_FAILURE() << path << ": a line starts with neither \"why: \" nor \"program: \": " << line;
    }
  }
  return difference;
}

class DifferentialCorpusTest : public ::testing::TestWithParam<Format> {};

TEST_P(DifferentialCorpusTest, ProgramReadsEachCaseAsTheReferenceDoes) {
  const Format& format = GetParam();
  const fs::path folder = corpusRoot() / format.folder;
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  std::vector<fs::path> cases;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == format.extension) cases.push_back(entry.path());
  }
  std::sort(cases.begin(), cases.end());
  ASSERT_GE(cases.size(), 10u) << "too few cases in " << folder;

  for (const fs::path& input : cases) {
    SCOPED_TRACE(input.filename().string());
    fs::path expectedPath = input;
    expectedPath.replace_extension(".expected");
    ASSERT_TRUE(fs::exists(expectedPath)) << "no reference reading: run tools/differential/regenerate.sh";
    const std::string reference = readFile(expectedPath);
    const std::string program = programReading(format, readFile(input));

    fs::path differsPath = input;
    differsPath.replace_extension(".differs");
    if (!fs::exists(differsPath)) {
      EXPECT_TRUE(comparable(program) == comparable(reference))
          << "the program reads\n" << program << "the reference reads\n" << reference;
      continue;
    }
    const Difference difference = readDifference(differsPath);
    EXPECT_FALSE(difference.why.empty()) << differsPath << " gives no reason";
    EXPECT_TRUE(comparable(program) == comparable(difference.program))
        << "the program reads\n" << program << "not what " << differsPath.filename().string() << " says:\n"
        << difference.program;
    EXPECT_TRUE(comparable(program) != comparable(reference))
        << "the program now reads this as the reference does; remove " << differsPath.filename().string();
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, DifferentialCorpusTest, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& row) { return row.param.folder; });

}  // namespace
}  // namespace trellium::config::formats
