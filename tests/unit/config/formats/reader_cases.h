#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "config/formats/format_reader.h"
#include "value_text.h"

// What every format's reader tests share: the rows of their case tables and
// the checks run on each row, given the reader under test.
namespace trellium::config::formats::testing {

using Reader = FormatReader;

inline ReadResult readText(Reader reader, const std::string& text) {
  return reader(text, {});
}

// A document that must read into exactly this tree.
struct ReadCase {
  std::string name;
  std::string input;
  Map expected;
};

// A document that must be refused with this message.
struct ErrorCase {
  std::string name;
  std::string input;
  std::string message;
};

// gtest names a failing row by these rather than dumping its bytes.
inline void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
inline void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

// Names each instance of a parameterised test after its row.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& row) const {
    return row.param.name;
  }
};

// "k.k.k...", a key of that many levels, for the readers that split keys at dots.
inline std::string dottedKey(std::size_t levels) {
  std::string key = "k";
  for (std::size_t i = 1; i < levels; ++i) key += ".k";
  return key;
}

inline void expectTree(Reader reader, const ReadCase& c) {
  const auto result = readText(reader, c.input);
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(showValue(*result), showValue(c.expected));
}

inline void expectError(Reader reader, const ErrorCase& c) {
  const auto result = readText(reader, c.input);
  ASSERT_FALSE(result.has_value()) << showValue(*result);
  EXPECT_EQ(result.error(), c.message);
}

// For readers built on a library, whose wording after the place is the
// library's own: the row's message is the start the error must have.
inline void expectErrorStartingWith(Reader reader, const ErrorCase& c) {
  const auto result = readText(reader, c.input);
  ASSERT_FALSE(result.has_value()) << showValue(*result);
  EXPECT_TRUE(result.error().message.starts_with(c.message)) << result.error();
}

inline void expectEachTree(Reader reader, const std::vector<ReadCase>& cases) {
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    expectTree(reader, c);
  }
}

inline void expectEachErrorStartingWith(Reader reader, const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    expectErrorStartingWith(reader, c);
  }
}

}  // namespace trellium::config::formats::testing
