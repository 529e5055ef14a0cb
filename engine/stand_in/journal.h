#pragma once

#include <string>
#include <string_view>

namespace stand_in {

// "tolvane-stand-in.log" in the directory that was current when the call began.
class Journal {
 public:
  Journal();

  // "<event> pid=P tid=T cwd=C" for the calling process, thread and the
  // directory the journal lives in.
  void enter(std::string_view event);
  void append(std::string_view line);

 private:
  std::wstring directory_;
  std::wstring path_;
};

}  // namespace stand_in
