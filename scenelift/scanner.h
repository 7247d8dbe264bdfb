#pragma once
// The old-syntax scanner: longest match over an ordered rule list. Besides
// tokens it copies tabs and comments to the output sink as it passes them,
// and turns lines that begin with '#' into HASHLINE tokens.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "semantic_value.h"

struct Translation;

constexpr int kAreaSize = 16384;       // input area, as the reads see it
constexpr int kReadSize = 4096;        // at most this much per read
constexpr int kMoveThreshold = 12287;  // beyond this an unfinished token moves to the front
constexpr int kLongestToken = 12287;   // a longer unfinished token overflows the area
constexpr int kTextRing = 8;           // token texts stay valid for this many valued tokens

struct Scanner {
  std::FILE* in = nullptr;
  // Input is fetched from the stream in large blocks and handed to the area
  // kReadSize bytes at a time.
  std::vector<char> staged = std::vector<char>(1 << 16);
  size_t staged_begin = 0;
  size_t staged_end = 0;
  char area[kAreaSize + 1];  // + the NUL that marks the end of the valid data
  char* cursor = area;       // next character to look at
  char* marker = area;       // backing-up point of the automaton
  char* token = area;        // start of the token being matched
  char* limit = area;        // end of the valid data
  bool input_ended = false;  // a read returned no data, or a byte 26 ended the text
  char before_area = '\n';   // input character just before area[0]; the first token is at line start
  SemanticValue token_value{};
  // NAME and HASHLINE texts. A text stays valid until kTextRing further
  // valued texts have been scanned; no action keeps one longer than that.
  std::string texts[kTextRing];
  unsigned next_text = 0;
};

void open_scanner(Scanner& s, std::FILE* in);

// The kind of the next token (0 at end of input); sets token_value for
// FLOAT, INTEGER, NAME and HASHLINE.
int next_token(Translation& t);

// Direct character access for comments and '#' lines.
int read_char(Translation& t);  // -1 at end of input
void unread_char(Translation& t, int ch);
