#pragma once

#include <string>
#include <vector>

namespace trellium::servicemanager {

// Pieces of a command line and how the C run-time rules quote each.
struct QuoteCase {
  std::string name;
  std::wstring piece;
  std::wstring quoted;
};

inline const std::vector<QuoteCase> kQuoteCases = {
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

}  // namespace trellium::servicemanager
