#pragma once
// The value the parse engine carries for every grammar symbol.

#include <cstdint>

#include "number_format.h"

// A real's six significant digits, rounded, and its sign: what its text is
// made from (number_format.h).
struct RoundedDigits {
  SixDigits six;
  bool negative;
};

// A number and its text in the current syntax (at most 13 characters), or
// what that text is made from: a real as the scanner read it, or a number a
// statement carries to its action (keep_number, always with its text), which
// then writes it without formatting its double again. Making the text is
// most of the work of a real, so the scanner makes it on its own thread
// when the engine is the slower of the two, and leaves the digits otherwise.
struct Number {
  double real;
  union {
    char text[23];         // `length` characters; room for what write_six_digits stores
    RoundedDigits digits;  // when `length` is 0
  };
  uint8_t length;
};

// Gives a number that has only its digits its text.
inline void make_text(Number& n) {
  if (n.length != 0) return;
  RoundedDigits made_from = n.digits;
  n.length = static_cast<uint8_t>(write_six_digits(made_from.six, made_from.negative, n.text));
}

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
