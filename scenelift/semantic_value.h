#pragma once
// The value the parse engine carries for every grammar symbol.

#include <cstdint>

// A number and its text in the current syntax (number_format.h, at most
// 13 characters): a real as the scanner read it, made on the scanner's
// thread, or a number a statement carries to its action (keep_number), which
// then writes it without formatting its double again.
struct Number {
  double real;
  char text[23];  // `length` characters; room for what write_six_digits stores
  uint8_t length;
};

// Three numbers in input order, as read: x y z, or red green blue.
struct Triple {
  Number x, y, z;
};

// Three numbers worked out from others.
struct Vector {
  double x, y, z;
};

// One word wide: the engine copies a value at every shift and reduction.
union SemanticValue {
  const Number* number;  // FLOAT as the engine receives it, and number_b (keep_number)
  double real;           // FLOAT as the scanner gives it
  int32_t integer;
  const char* text;      // NAME and HASHLINE texts, owned by the scanner
  const Triple* vector;  // kept by the translation (keep_triple)
};
