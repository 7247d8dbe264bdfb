#pragma once
// The value the parse engine carries for every grammar symbol.

#include <cstdint>

union SemanticValue {
  double real;
  int32_t integer;
  const char* text;  // NAME and HASHLINE texts, owned by the scanner
  double vector[3];  // x y z, or red green blue, in input order
};
