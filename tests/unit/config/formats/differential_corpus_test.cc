// The differential corpus (tests/differential/README.md): every case of the
// hand-written readers, read by the program, must give what the format's
// reference implementation gave (NAME.expected, written by
// tools/differential/regenerate.sh), or what NAME.differs says the program
// gives on purpose, and why.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "config/formats/format_reader.h"
#include "differential/program_reading.h"

namespace trellium::config::formats {
namespace {

namespace fs = std::filesystem;
using differential::programReading;

struct Format {
  std::string folder;
  std::string extension;
  FormatReader reader;
  // The reference lists flat keys ("a.b"), as the program looks them up;
  // for HCL and YAML it shows the tree.
  bool flat;
};

const Format kFormats[] = {
    {"properties", ".properties", readJavaProperties, true},
    {"hcl", ".hcl", readHcl, false},
    {"ini", ".ini", readIni, true},
    {"dotenv", ".env", readDotenv, true},
    {"yaml", ".yaml", readYaml, false},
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
    const std::string program = programReading(format.reader, format.flat, readFile(input));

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
