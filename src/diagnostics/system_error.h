#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "diagnostics/error.h"

namespace trellium::diagnostics {

// The system's own message for an error code: US English first, then the
// default language, without trailing line breaks; "winapi error #N" when the
// system has no text that fits.
std::string systemErrorText(std::uint32_t code);

// The kind of error that the system's code names: kAlreadyExists, kNotFound,
// kTimedOut, or kOther for every code that no caller tells apart.
ErrorKind systemErrorKind(std::uint32_t code);

// The error the system reported as `code`: its text, the code and its kind.
Error systemError(std::uint32_t code);

// For a system call that has just failed: the error of the calling thread's
// last system error code, as systemError gives it.
Error lastSystemError();

// A failed operation on a path: "<operation> <path>: <system text>", with the
// code and its kind.
Error pathError(std::string_view operation, std::string_view path, std::uint32_t code);

// The calling thread's last system error code (GetLastError, or errno).
std::uint32_t lastSystemErrorCode();

// The system's code for a request that memory cannot satisfy
// (ERROR_NOT_ENOUGH_MEMORY, or ENOMEM).
std::uint32_t outOfMemoryErrorCode();

}  // namespace trellium::diagnostics
