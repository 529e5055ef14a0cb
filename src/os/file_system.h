#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "diagnostics/error.h"

namespace trellium::os {

// The file-system calls the program needs, one implementation per platform.
// Paths are UTF-8.

enum class PathKind { kMissing, kFile, kDirectory };

// What lies at `path`. A path whose status cannot be read, for whatever
// reason, counts as missing.
PathKind pathKind(const std::string& path);

// The whole content of a file. Failures as the system reports them, with its
// code and kind: "open <path>: <text>" or "read <path>: <text>".
diagnostics::Result<std::string> readWholeFile(const std::string& path);

// Changes the process's current directory; on failure "chdir <path>: <text>".
diagnostics::Status changeDirectory(const std::string& path);

// The process's current directory in full, however long. Failure: the
// system's error, unwrapped.
diagnostics::Result<std::string> currentDirectory();

// `path` resolved against the current directory: absolute, without repeated
// separators and without "." and ".." levels. Unchanged when the current
// directory cannot be read.
std::string absolutePath(const std::string& path);

// `directory` and `name` joined by the platform's separator.
std::string joinPath(std::string_view directory, std::string_view name);

}  // namespace trellium::os
