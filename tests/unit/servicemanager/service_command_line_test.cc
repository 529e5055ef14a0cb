#include "servicemanager/service_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quote_cases.h"

namespace trellium::servicemanager {
namespace {

TEST(QuoteArgument, FollowsTheRunTimeRules) {
  for (const auto& c : kQuoteCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quoteArgument(c.piece), c.quoted);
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
