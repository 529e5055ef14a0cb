#pragma once

#include <cstddef>
#include <string>

#include "sample_documents.h"

namespace trellium::bench {

// The shape in which one name serves many keys: `maps` maps nested below the
// top, each under a level name of `nameLength` letters, the innermost holding
// `leaves` short keys with numbers, and "service" at the top. Every key is
// then about maps × nameLength long while the file spells each name once
// (where the format can nest; Java properties and dotenv spell every key in
// full).
struct WorstShape {
  std::size_t maps;
  std::size_t nameLength;
  std::size_t leaves;
};

std::string worstShapeDocument(Format format, const WorstShape& shape);

}  // namespace trellium::bench
