#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/error.h"
#include "diagnostics/system_error.h"

namespace trellium::diagnostics {
namespace {

struct KindCase {
  DWORD code;
  ErrorKind kind;
};

// An error made from the thread's last error keeps that code, the kind that
// callers branch on, and the system's text, as a path error does.
TEST(SystemError, KeepsTheCodeItsKindAndTheSystemsText) {
  const std::vector<KindCase> cases = {
      {ERROR_ALREADY_EXISTS, ErrorKind::kAlreadyExists},
      {ERROR_FILE_EXISTS, ErrorKind::kAlreadyExists},
      {ERROR_SERVICE_EXISTS, ErrorKind::kAlreadyExists},
      {ERROR_FILE_NOT_FOUND, ErrorKind::kNotFound},
      {ERROR_PATH_NOT_FOUND, ErrorKind::kNotFound},
      {ERROR_SERVICE_DOES_NOT_EXIST, ErrorKind::kNotFound},
      {WAIT_TIMEOUT, ErrorKind::kTimedOut},
      {ERROR_TIMEOUT, ErrorKind::kTimedOut},
      {ERROR_SERVICE_REQUEST_TIMEOUT, ErrorKind::kTimedOut},
      // Near misses: a state, a refusal, a code the system has no text for.
      {ERROR_SERVICE_ALREADY_RUNNING, ErrorKind::kOther},
      {ERROR_SERVICE_MARKED_FOR_DELETE, ErrorKind::kOther},
      {ERROR_ACCESS_DENIED, ErrorKind::kOther},
      {ERROR_SUCCESS, ErrorKind::kOther},
      {0x2FFFFFFF, ErrorKind::kOther},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.code);
    SetLastError(c.code);
    Error last = lastSystemError();
    EXPECT_EQ(last.systemCode(), c.code);
    EXPECT_EQ(last.kind(), c.kind);
    EXPECT_EQ(last.plainText(), systemErrorText(c.code));

    Error onPath = pathError("open", "C:\\x\\config.json", c.code);
    EXPECT_EQ(onPath.systemCode(), c.code);
    EXPECT_EQ(onPath.kind(), c.kind);
    EXPECT_EQ(onPath.plainText(), "open C:\\x\\config.json: " + systemErrorText(c.code));
  }
}

}  // namespace
}  // namespace trellium::diagnostics
