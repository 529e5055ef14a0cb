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
  // The command line asked for the usage listing, which is the text.
  kUsageRequested,
  // The command line cannot be parsed; the text is why, then the usage listing.
  kBadCommandLine,
};

}  // namespace trellium::diagnostics
