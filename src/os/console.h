#pragma once

namespace trellium::os {

// True when the standard output stream is a console that interprets ANSI
// colour sequences itself (virtual-terminal mode). A console without that
// mode, a file, a pipe or no stream at all gives false.
bool standardOutputTakesColour();

}  // namespace trellium::os
