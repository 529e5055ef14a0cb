#include "servicemanager/command_line_expansion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "servicemanager/service_command_line.h"

namespace trellium::servicemanager {
namespace {

TEST(FirstVariableReference, IsAnyTextBetweenTwoNeighbouringPercents) {
  struct Case {
    std::string text;
    std::string reference;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {R"(C:\svc)", ""},
      {R"(C:\Program Files\gw)", ""},
      {"%", ""},
      {R"(C:\50%\gw)", ""},
      {"%%", ""},
      {"%%%", ""},
      {R"(C:\a%%b)", ""},
      {R"(C:\dir%WINDIR%x)", "%WINDIR%"},
      {R"(C:\dir%NOSUCHVAR%x)", "%NOSUCHVAR%"},
      {"%windir%", "%windir%"},
      {"%1%", "%1%"},
      {"%=C:%", "%=C:%"},
      {"%a=b%", "%a=b%"},
      {"% %", "% %"},
      {R"(C:\a%b\c d%e)", R"(%b\c d%)"},
      {"x%\xC3\xA9%y", "%\xC3\xA9%"},
      // Doubling does not escape: the inner pair still names a variable.
      {"%%WINDIR%%", "%WINDIR%"},
      // The second '%' of an empty pair may open the next reference.
      {"a%%b%c", "%b%"},
      {"a%b%c%d", "%b%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(firstVariableReference(c.text), c.reference);
  }
}

constexpr char kWhy[] =
    ", which the service manager replaces at every start when a variable of that name is defined";

struct KeptCase {
  std::string name;
  std::string program;
  std::vector<std::string> arguments;
  std::string error;  // empty: the line is kept
};

const std::vector<KeptCase> kKeptCases = {
    {"plain", R"(C:\svc\trellium.exe)", {"-workdir", R"(C:\svc)"}, ""},
    {"spaces and quotes", R"(C:\Program Files\gw\trellium.exe)", {"-workdir", R"(C:\a "b" c\)"}, ""},
    {"one percent in the program only", R"(C:\50%\trellium.exe)", {"-workdir", R"(C:\svc)"}, ""},
    {"one percent in the work folder only", R"(C:\svc\trellium.exe)", {"-workdir", R"(C:\100% done)"}, ""},
    {"an empty pair", R"(C:\svc\trellium.exe)", {"-workdir", R"(C:\b%%c)"}, ""},
    {"an empty pair in each piece", R"(C:\a%%\trellium.exe)", {"-workdir", R"(C:\b%%c)"},
     R"(C:\a%%\trellium.exe -workdir C:\b%%c holds %\trellium.exe -workdir C:\b%)" + std::string(kWhy)},
    {"work folder", R"(C:\svc\trellium.exe)", {"-workdir", R"(C:\svc\dir%WINDIR%x)"},
     R"(C:\svc\dir%WINDIR%x holds %WINDIR%)" + std::string(kWhy)},
    {"work folder with a name no variable has now", R"(C:\svc\trellium.exe)", {"-workdir", R"(C:\a%NOSUCHVAR%)"},
     R"(C:\a%NOSUCHVAR% holds %NOSUCHVAR%)" + std::string(kWhy)},
    {"program folder", R"(C:\dir%WINDIR%x\trellium.exe)", {"-workdir", R"(C:\svc)"},
     R"(C:\dir%WINDIR%x\trellium.exe holds %WINDIR%)" + std::string(kWhy)},
    {"program folder, the same as the work folder", R"(C:\%TEMP%\trellium.exe)", {"-workdir", R"(C:\%TEMP%)"},
     R"(C:\%TEMP%\trellium.exe holds %TEMP%)" + std::string(kWhy)},
    {"one percent in the program and one in the work folder", R"(C:\50%\trellium.exe)", {"-workdir", R"(C:\50%)"},
     R"(C:\50%\trellium.exe -workdir C:\50% holds %\trellium.exe -workdir C:\50%)" + std::string(kWhy)},
    {"one percent in each of the last two", R"(C:\svc\trellium.exe)", {"a%", "%b"},
     R"(a% %b holds % %)" + std::string(kWhy)},
    {"quotes inside the reference", R"(C:\svc\trellium.exe)", {"-workdir", R"(a%"b c"%)"},
     R"(a%"b c"% holds %"b c"%)" + std::string(kWhy)},
    {"program without arguments", R"(C:\%x%.exe)", {}, R"(C:\%x%.exe holds %x%)" + std::string(kWhy)},
};

TEST(CheckCommandLineKeptAtStart, RefusesALineHoldingAReferenceNamingWhereItLies) {
  for (const auto& c : kKeptCases) {
    SCOPED_TRACE(c.name);
    auto kept = checkCommandLineKeptAtStart(c.program, c.arguments);
    EXPECT_EQ(kept ? "" : kept.error().plainText(), c.error);
  }
}

// The cases above are ASCII, so each character converts on its own.
std::wstring widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }
std::string narrow(const std::wstring& ascii) {
  std::string text;
  for (wchar_t c : ascii) text.push_back(static_cast<char>(c));
  return text;
}

// The check looks at the pieces; the service manager sees them quoted.
TEST(CheckCommandLineKeptAtStart, AgreesWithTheRegisteredLine) {
  for (const auto& c : kKeptCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::wstring> arguments;
    for (const auto& argument : c.arguments) arguments.push_back(widen(argument));
    const std::string line = narrow(serviceCommandLine(widen(c.program), arguments));
    EXPECT_EQ(firstVariableReference(line).empty(), c.error.empty()) << line;
  }
}

}  // namespace
}  // namespace trellium::servicemanager
