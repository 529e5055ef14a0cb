#include "servicemanager/service_command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "winapi/utf16.h"

namespace trellium::servicemanager {
namespace {

struct QuoteCase {
  std::string name;
  std::wstring piece;
  std::wstring quoted;
};

const std::vector<QuoteCase> kQuoteCases = {
    {"empty", L"", LR"("")"},
    {"plain", L"-workdir", L"-workdir"},
    {"path without space", LR"(C:\svc\x.exe)", LR"(C:\svc\x.exe)"},
    {"trailing backslash without space", LR"(C:\svc\)", LR"(C:\svc\)"},
    {"space", L"C:\\Program Files\\gw", LR"("C:\Program Files\gw")"},
    {"space without backslash", L"two words", LR"("two words")"},
    {"tab", L"a\tb", L"\"a\tb\""},
    {"quote without space", LR"(a"b)", LR"(a\"b)"},
    {"quote and space", LR"(say "hi")", LR"("say \"hi\"")"},
    {"backslashes before a quote", LR"(a\\"b)", LR"(a\\\\\"b)"},
    {"trailing backslashes when enclosed", LR"(C:\dir with space\\)", LR"("C:\dir with space\\\\")"},
    {"inner backslashes when enclosed", LR"(a\\b c)", LR"("a\\b c")"},
    {"lone quote", LR"(")", LR"(\")"},
};

TEST(QuoteArgument, FollowsTheRunTimeRules) {
  for (const auto& c : kQuoteCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quoteArgument(c.piece), c.quoted);
  }
}

// The system's own parser of the run-time rules gives every piece back.
TEST(QuoteArgument, SurvivesTheSystemParser) {
  std::vector<std::wstring> pieces;
  for (const auto& c : kQuoteCases) pieces.push_back(c.piece);
  pieces.push_back(L"\\\\server\\share\\");
  pieces.push_back(L"ends with quote\"");
  pieces.push_back(L"\\\"\\\\\" \t ");
  std::wstring line = serviceCommandLine(L"program.exe", pieces);

  int count = 0;
  wchar_t** parsed = CommandLineToArgvW(line.c_str(), &count);
  ASSERT_NE(parsed, nullptr);
  std::vector<std::wstring> back(parsed + 1, parsed + count);
  LocalFree(parsed);
  ASSERT_EQ(back.size(), pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    SCOPED_TRACE(winapi::toUtf8(pieces[i]));
    EXPECT_EQ(back[i], pieces[i]);
  }
}

TEST(ServiceCommandLine, QuotesProgramAndArgumentsOneByOne) {
  struct Case {
    std::string name;
    std::wstring program;
    std::vector<std::wstring> arguments;
    std::wstring line;
  };
  const std::vector<Case> cases = {
      {"no arguments", LR"(C:\svc\x.exe)", {}, LR"(C:\svc\x.exe)"},
      {"no spaces", LR"(C:\svc\x.exe)", {L"-workdir", LR"(C:\svc)"}, LR"(C:\svc\x.exe -workdir C:\svc)"},
      {"spaces in both",
       LR"(C:\Program Files\gw\trellium.exe)",
       {L"-workdir", LR"(C:\Program Files\gw)"},
       LR"("C:\Program Files\gw\trellium.exe" -workdir "C:\Program Files\gw")"},
      {"empty argument", L"x.exe", {L""}, LR"(x.exe "")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(serviceCommandLine(c.program, c.arguments), c.line);
  }
}

}  // namespace
}  // namespace trellium::servicemanager
