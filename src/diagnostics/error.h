#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "diagnostics/call_stack.h"
#include "diagnostics/error_kind.h"

namespace trellium::diagnostics {

// An error value: empty (no error), or a chain of layers. A foreign error holds
// what the operating system or a library reported, with the system's error
// code and a kind; message layers add context and stack layers add the call
// stack where the error passed, and both keep the code and the kind of what
// they wrap. Immutable, so it may be handed between threads.
class [[nodiscard]] Error {
 public:
  Error() = default;

  // What a library or this program reported, as its own text; no system code.
  static Error foreign(std::string text, ErrorKind kind = ErrorKind::kOther);
  // What the system reported as `code`, in the words of `text`.
  static Error fromSystem(std::uint32_t code, ErrorKind kind, std::string text);

  explicit operator bool() const { return node_ != nullptr; }

  // The system's error code at the root of the chain; 0 when the system
  // reported none, and for no error.
  std::uint32_t systemCode() const;
  // The kind at the root of the chain; kOther for no error.
  ErrorKind kind() const;

  // Outermost message first, joined with ": ". Empty for no error.
  std::string plainText() const;
  // Innermost text first, each message on its own line, each stack after the
  // layer that added it. Empty for no error.
  std::string fullForm() const;

 private:
  struct Node;
  explicit Error(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  // The node that holds the foreign error at the root; null for no error.
  const Node* root() const;

  friend Error wrapMessage(Error cause, std::string message);
  friend Error addStack(Error cause);

  std::shared_ptr<const Node> node_;
};

// A value of T, or the error that kept it from being made. A result that
// nobody looks at is a compile error (-Werror=unused-result); code that drops
// one on purpose says so with `std::ignore = ...;` and its reason.
template <typename T>
class [[nodiscard]] Result : public std::expected<T, Error> {
 public:
  using std::expected<T, Error>::expected;
  Result(std::expected<T, Error> other) : std::expected<T, Error>(std::move(other)) {}
};

// A failure as a value, for operations with no result of their own.
using Status = Result<void>;

// Adds a message and the caller's stack. No cause gives no error.
[[gnu::noinline]] Error wrapMessage(Error cause, std::string message);
// Adds the caller's stack alone; the plain text stays. No cause gives no error.
[[gnu::noinline]] Error addStack(Error cause);

}  // namespace trellium::diagnostics
