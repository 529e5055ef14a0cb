#pragma once

namespace trellium::diagnostics {

// What a caller may tell failures apart by, beside their text. An error gets
// a kind other than kOther only where some caller branches on it; the text is
// for people and is never matched.
enum class ErrorKind {
  kOther,
  kAlreadyExists,
  kNotFound,
  // A document nests deeper than its reader takes.
  kTooDeep,
  kTimedOut,
};

}  // namespace trellium::diagnostics
