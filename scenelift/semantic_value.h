#pragma once
// The value the parse engine carries for every grammar symbol.

#include <cstdint>

// Three numbers in input order: x y z, or red green blue.
struct Triple {
  double x, y, z;
};

// One word wide: the engine copies a value at every shift and reduction.
union SemanticValue {
  double real;
  int32_t integer;
  const char* text;      // NAME and HASHLINE texts, owned by the scanner
  const Triple* vector;  // kept by the translation (keep_triple)
};
