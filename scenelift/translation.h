#pragma once
// Everything one run of the translator works on.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sink.h"
#include "token_pipeline.h"

// A definition between "define" and "defend"; its text is the sink's
// innermost capture.
struct OpenDefinition {
  std::string name;  // own copy: the scanner recycles token texts
  bool is_grid = false;
  int32_t grid_counts[3] = {0, 0, 0};
};

// Triples read but not yet written: no statement holds more than three at
// once, and each is written when its statement ends.
constexpr unsigned kTripleRing = 4;
// Numbers carried but not yet written: no statement holds more than twelve
// at once (a transform with its translation), besides those in triples.
constexpr unsigned kNumberRing = 16;

struct Translation {
  OutputSink sink;
  Triple triples[kTripleRing];
  unsigned next_triple = 0;
  Number numbers[kNumberRing];
  unsigned next_number = 0;
  TokenPipeline tokens;                     // the scanner, a thread ahead of the engine
  std::vector<OpenDefinition> definitions;  // innermost last
  std::FILE* err = nullptr;
};

// Keeps three numbers for the statement that reads them; they stay valid
// until kTripleRing further triples have been kept.
inline const Triple* keep_triple(Translation& t, const Number& x, const Number& y,
                                 const Number& z) {
  Triple* kept = &t.triples[t.next_triple];
  t.next_triple = (t.next_triple + 1) % kTripleRing;
  *kept = {x, y, z};
  return kept;
}

// Keeps a number for the statement that carries it; it stays valid until
// kNumberRing further numbers have been kept. A FLOAT's own lives in the
// scanner's batch, which is reused long before its statement may end.
inline Number* next_kept_number(Translation& t) {
  Number* kept = &t.numbers[t.next_number];
  t.next_number = (t.next_number + 1) % kNumberRing;
  return kept;
}

inline const Number* keep_number(Translation& t, const Number& n) {
  Number* kept = next_kept_number(t);
  *kept = n;
  make_text(*kept);  // the statement's action writes it, or negates its text
  return kept;
}

// An integer carried as a number: its double, and the same text.
const Number* keep_integer(Translation& t, int32_t value);

// The parse engine (grammar.y); returns the exit status: kStatusSuccess when
// the scene was accepted, kStatusFailure after a syntax error,
// kStatusNotOpenedOrTooDeep when its stacks were full.
int parse_scene(Translation& t);
// The same parse by bison's own loop, which the engine must match step for
// step (tests compare the two).
int parse_scene_with_bison_loop(Translation& t);

// "scenelift: FILE, line N: MESSAGE \n" on the error stream (driver.cc).
void report_parse_error(Translation& t, const char* message);
