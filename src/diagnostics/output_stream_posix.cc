#include <unistd.h>

#include "diagnostics/output_stream.h"

namespace trellium::diagnostics {

namespace {

class DescriptorStream final : public OutputStream {
 public:
  explicit DescriptorStream(int descriptor) : descriptor_(descriptor) {}
  void write(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
      if (written <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }

 private:
  int descriptor_;
};

}  // namespace

OutputStream& standardError() {
  static DescriptorStream stream(2);
  return stream;
}

OutputStream& standardOutput() {
  static DescriptorStream stream(1);
  return stream;
}

}  // namespace trellium::diagnostics
