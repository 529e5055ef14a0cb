#pragma once

#include <chrono>
#include <string_view>

namespace trellium::servicemanager {

// How long a stop waits when the system sets no usable timeout.
inline constexpr std::chrono::milliseconds kDefaultStopTimeout{20000};

// The stop timeout that the text of "WaitToKillServiceTimeout" sets: a decimal
// count of milliseconds with an optional sign, no spaces, within 64 bits. Any
// other text gives the default. A negative count gives zero, since a timeout
// cannot end before the stop was asked for.
std::chrono::milliseconds parseStopTimeout(std::string_view text);

// The stop timeout from HKLM\SYSTEM\CurrentControlSet\Control, value
// "WaitToKillServiceTimeout", read as text only from REG_SZ or REG_EXPAND_SZ.
// A missing key or value, or another type, gives the default.
std::chrono::milliseconds readStopTimeout();

}  // namespace trellium::servicemanager
