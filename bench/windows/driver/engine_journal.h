#pragma once

#include <string>

#include "driver/outcome.h"

namespace trellium::bench {

// The stand-in engine's journal in one directory: the benchmark learns from
// it when the engine's Start has been entered.
class EngineJournal {
 public:
  explicit EngineJournal(const std::wstring& directory) : path_(directory + L"\\tolvane-stand-in.log") {}

  // Removes the journal, so that the next start-enter seen is the next run's.
  Outcome<> clear() const;
  // Looks every millisecond until the journal holds a start-enter line; the
  // time it was seen, or an error when `timeoutMs` passes first.
  Outcome<double> waitForStartEnter(DWORD timeoutMs) const;

 private:
  bool holdsStartEnter() const;

  std::wstring path_;
};

}  // namespace trellium::bench
