#pragma once
// The old-syntax scanner: longest match over an ordered rule list. Besides
// tokens it copies tabs and comments to its owner's text as it passes them,
// turns lines that begin with '#' into HASHLINE tokens, and keeps the file
// name and line of the last token it returned, for error messages.

#include <cstdint>
#include <cstdio>
#include <string>

#include "semantic_value.h"

// The input area and its reads. Data is read behind the valid data; once the
// valid data reaches kMoveThreshold, the next read might not fit, so the
// unfinished token moves to the front first. A token longer than
// kLongestToken cannot move: these sizes make 12287 characters the longest
// token that is always accepted ("flex input buffer overflowed" beyond).
constexpr int kAreaSize = 16384;
constexpr int kReadSize = 4096;
constexpr int kMoveThreshold = kAreaSize - kReadSize - 1;
constexpr int kLongestToken = kMoveThreshold;
constexpr int kTextRing = 8;  // token texts stay valid for this many valued tokens

// Where the reads come from: the stream's file descriptor, read with POSIX
// read so that each read returns what is available, or, for a stream that
// has none (a memory stream), the stream itself.
struct InputSource {
  int fd = -1;
  std::FILE* stream = nullptr;
  bool may_wait = false;  // not a regular file: a read can block until data comes
};

// A copied text that grows past this many bytes (a long comment) is handed
// on in pieces.
constexpr size_t kCopiedHandOff = 65536;

// Thrown from a wait for input once the owner's wake descriptor is readable:
// the owner no longer wants tokens.
struct ScanningStopped {};

// How the scanner hands on what it has passed besides tokens.
struct ScannerOwner {
  std::string* copied = nullptr;  // receives copied tabs and comments
  // Called before a read that would wait for input (`input_waits`) and when
  // `copied` has grown past kCopiedHandOff; may replace `copied`.
  void (*hand_off)(void* owner, bool input_waits) = nullptr;
  void* owner = nullptr;
  int wake_fd = -1;  // readable once waiting for input should stop; -1: never
};

struct Scanner {
  InputSource input;
  ScannerOwner to;
  char area[kAreaSize + 1];  // + the NUL that marks the end of the valid data
  char* cursor = area;       // next character to look at
  char* marker = area;       // backing-up point of the automaton
  char* token = area;        // start of the token being matched
  char* limit = area;        // end of the valid data
  bool input_ended = false;  // a read returned no data, or a byte 26 ended the text
  char before_area = '\n';  // input character just before area[0]; the first token is at line start
  SemanticValue token_value{};
  // Whether a real gets its text here or only its digits (semantic_value.h):
  // the owner says which thread is to make it.
  bool make_texts = false;
  Number number{};  // FLOAT: its value and what its text is made from
  // NAME and HASHLINE texts. A text stays valid until kTextRing further
  // valued texts have been scanned; no action keeps one longer than that.
  std::string texts[kTextRing];
  unsigned next_text = 0;

  // Position of the scanning point. A marker sets the line to a 32-bit
  // signed value; counting on from there in 64 bits stays exact past 2^31.
  int64_t line = 1;
  std::string file_name;
  unsigned file_name_changes = 0;  // tells current_file_name when to copy
  // A line marker takes effect at the line end of its own line.
  bool marker_pending = false;
  bool marker_names_file = false;
  int64_t marker_line = 0;
  std::string marker_file_name;

  // Position of the last token returned: what error messages name.
  std::string current_file_name;
  int64_t current_line = 1;
  unsigned current_file_name_changes = 0;
};

// `name` is what messages call the input before any line marker. `to` says
// where copied text goes and whom to tell before a read that may wait.
void open_scanner(Scanner& s, std::FILE* in, const std::string& name, const ScannerOwner& to);

// The kind of the next token (0 at end of input); sets token_value for
// FLOAT (and number), INTEGER, NAME and HASHLINE, and current_file_name and current_line
// for every token but the end of input.
int next_token(Scanner& s);
