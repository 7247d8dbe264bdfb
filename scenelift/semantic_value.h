#pragma once
// The value the parse engine carries for every grammar symbol.

#include <cstdint>

// Three numbers in input order: x y z, or red green blue.
struct Triple {
  double x, y, z;
};

// A real as the scanner read it: its value, and its text in the current
// syntax (at most 13 characters: number_format.h), made while scanning.
struct ScannedNumber {
  double real;
  uint8_t length;
  char text[23];
};

// One word wide: the engine copies a value at every shift and reduction.
union SemanticValue {
  const ScannedNumber* number;  // FLOAT, as the engine receives it
  double real;
  int32_t integer;
  const char* text;      // NAME and HASHLINE texts, owned by the scanner
  const Triple* vector;  // kept by the translation (keep_triple)
};
