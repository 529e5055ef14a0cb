#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "os/file_system.h"
#include "diagnostics/system_error.h"

namespace trellium::os {

namespace {

class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

// Lexical clean-up of an absolute path: no empty, "." or ".." levels.
std::string cleanAbsolute(std::string_view path) {
  std::vector<std::string_view> levels;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view level = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (level.empty() || level == ".") continue;
    if (level == "..") {
      if (!levels.empty()) levels.pop_back();
      continue;
    }
    levels.push_back(level);
  }
  std::string clean;
  for (std::string_view level : levels) {
    clean += '/';
    clean += level;
  }
  return clean.empty() ? "/" : clean;
}

}  // namespace

PathKind pathKind(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return PathKind::kMissing;
  return S_ISDIR(status.st_mode) ? PathKind::kDirectory : PathKind::kFile;
}

diagnostics::Result<std::string> readWholeFile(const std::string& path) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return std::unexpected(diagnostics::pathError("open", path, errno));
  std::string content;
  // One allocation for the whole file; one too big to hold fails here.
  if (struct stat status{}; ::fstat(file.get(), &status) == 0 && status.st_size > 0) {
    content.reserve(static_cast<std::size_t>(status.st_size));
  }
  char buffer[64 * 1024];
  for (;;) {
    ssize_t read = ::read(file.get(), buffer, sizeof buffer);
    if (read < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(diagnostics::pathError("read", path, errno));
    }
    if (read == 0) return content;
    content.append(buffer, static_cast<std::size_t>(read));
  }
}

diagnostics::Status changeDirectory(const std::string& path) {
  if (::chdir(path.c_str()) != 0) return std::unexpected(diagnostics::pathError("chdir", path, errno));
  return {};
}

diagnostics::Result<std::string> currentDirectory() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::unexpected(diagnostics::systemError(errno));
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

std::string absolutePath(const std::string& path) {
  if (path.starts_with('/')) return cleanAbsolute(path);
  auto current = currentDirectory();
  if (!current) return path;
  return cleanAbsolute(*current + "/" + path);
}

std::string joinPath(std::string_view directory, std::string_view name) {
  std::string joined(directory);
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

}  // namespace trellium::os
