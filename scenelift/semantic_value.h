#pragma once
// The value the parse engine carries for every grammar symbol.

#include <cstdint>

// Three numbers in input order: x y z, or red green blue.
struct Triple {
  double x, y, z;
};

union SemanticValue {
  double real;
  int32_t integer;
  const char* text;  // NAME and HASHLINE texts, owned by the scanner
  Triple vector;
};
