// Prints the program's reading of each file named, in the differential
// corpus's rendering (tests/differential/README.md), with the reader the
// program picks by the file's extension: the program's side of
// sweep_real_files.py. Properties, INI and dotenv list flat keys, as their
// references do; the other formats show the tree. One reading per file,
// after a line "== FILE".
//
//     program_reader FILE...

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "config/formats/format_reader.h"
#include "differential/program_reading.h"

namespace {

using namespace trellium::config::formats;

bool listsFlatKeys(std::string_view extension) {
  for (std::string_view flat : {"properties", "props", "prop", "ini", "cfg", "env", "dotenv"}) {
    if (extension == flat) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string path = argv[i];
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::cerr << "program_reader: cannot open " << path << "\n";
      return 2;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('/');
    const std::string_view extension =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string_view{}
                                                                                : std::string_view(path).substr(dot + 1);
    std::cout << "== " << path << "\n"
              << differential::programReading(readerForExtension(extension), listsFlatKeys(extension), text);
  }
  return 0;
}
