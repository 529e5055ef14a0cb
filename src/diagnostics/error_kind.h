#pragma once

namespace trellium::diagnostics {

// What callers tell failures apart by. The text of an error is for people
// and is never matched; a caller that acts on a failure branches on its kind.
enum class ErrorKind {
  kOther,
  kAlreadyExists,
  kNotFound,
  // A document nests deeper than its reader takes.
  kTooDeep,
  // A document's values take more than its size allows.
  kTooLarge,
  kTimedOut,
};

}  // namespace trellium::diagnostics
