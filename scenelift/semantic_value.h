#pragma once
// The value the parse engine carries for every grammar symbol.

#include <cstdint>

// Three numbers in input order: x y z, or red green blue.
struct Triple {
  double x, y, z;
};

// A real as the scanner read it: its value, and what its text in the
// current syntax is made from (number_format.h): its six significant digits
// rounded already, or, where its digits could not tell, the whole text (at
// most 13 characters).
struct ScannedNumber {
  double real;
  uint32_t rounded;  // SixDigits, unless `length` is not 0
  int8_t leading;
  bool negative;
  uint8_t length;  // of `text`; 0: the text is made from the digits
  char text[17];
};

// One word wide: the engine copies a value at every shift and reduction.
union SemanticValue {
  const ScannedNumber* number;  // FLOAT, as the engine receives it
  double real;
  int32_t integer;
  const char* text;      // NAME and HASHLINE texts, owned by the scanner
  const Triple* vector;  // kept by the translation (keep_triple)
};
