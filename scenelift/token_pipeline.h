#pragma once
// The scanner runs ahead on a second thread and hands its tokens to the
// parse engine in batches. What the engine sees is what it would see from
// the scanner directly: the same tokens and values, the tabs and comments
// copied out just before the token they preceded, the position of each
// token for messages, a scanner failure where it happened, and standard
// output flushed at the point where the scanner waited for input.

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "scanner.h"
#include "semantic_value.h"

struct OutputSink;

// NAME and HASHLINE, the kinds with a text, are consecutive codes.
constexpr int kFirstTextKind = 259;

struct ScannedToken {
  int32_t kind;         // 0 at the end of input
  uint32_t copied_end;  // the batch's copied text up to here goes before the token
  // FLOAT: points into `numbers`; NAME: where its text starts in `names`;
  // HASHLINE: its index in `lines`.
  SemanticValue value;
  int64_t line;  // the line messages name for this token
};

struct alignas(64) TokenBatch {
  // Room for kBatchTokens each, given once; FLOATs point into `numbers`.
  std::unique_ptr<ScannedToken[]> tokens;
  std::unique_ptr<Number[]> numbers;
  size_t token_count = 0;
  size_t number_count = 0;
  std::string names;               // NAME texts, each ended by a NUL
  std::vector<std::string> lines;  // HASHLINE texts
  std::string copied;              // tabs and comments, in input order
  // Where the file name of messages changes: before the token at `first`.
  std::vector<std::pair<uint32_t, std::string>> file_names;
  bool flush_after = false;    // the scanner would wait for input after this batch
  std::exception_ptr failure;  // the scanner stopped here: thrown after the batch
};

// Batches circulate between the threads; a full set bounds the read-ahead.
// A scanner that finds none empty sleeps until half of them are: waking a
// thread on the other core costs more than scanning a batch.
constexpr size_t kBatchTokens = 2048;
constexpr size_t kBatchCount = 8;
constexpr size_t kBatchesToWakeFor = kBatchCount / 2;
// Full batches waiting for the engine that show it is the slower thread.
constexpr size_t kBatchesBehind = 2;
// A short scene is translated before a thread would pay for itself: the
// engine scans the first tokens for itself, and only a longer scene moves
// the scanner to its thread.
constexpr long kTokensBeforeThread = 16384;
// A regular file of this many bytes or more has the scanner on its thread
// from the first token (it measured a few per cent faster than moving it).
constexpr long kLargeFile = 1 << 20;

// Position of the last token handed to the engine.
struct TokenPosition {
  std::string file_name;
  int64_t line = 1;
};

// What each thread writes stays in cache lines of its own: a line shared
// with the other thread would travel between the cores at every token.
struct TokenPipeline {
  // Shared between the threads, under `lock`.
  alignas(64) std::mutex lock;
  std::condition_variable changed;
  std::vector<TokenBatch*> full;  // oldest first
  std::vector<TokenBatch*> empty;
  bool stopping = false;        // the engine wants no more tokens
  bool scanner_sleeps = false;  // until kBatchesToWakeFor batches are empty
  int wake_fds[2] = {-1, -1};   // a byte in it stops a wait for input

  // The scanning thread's own.
  alignas(64) Scanner scanner;
  TokenBatch* filling = nullptr;

  // The engine's own.
  alignas(64) const ScannedToken* next = nullptr;  // next token of `reading`
  const ScannedToken* end = nullptr;               // end of `reading`'s tokens
  const ScannedToken* name_change = nullptr;       // where the file name changes next
  size_t copied_done = 0;                          // of `reading`'s copied text, written so far
  size_t next_name = 0;                            // next file-name change of `reading`
  TokenBatch* reading = nullptr;
  // The batch read before `reading`: held back, because a FLOAT's value
  // points into its batch and the engine may look one token ahead before
  // it takes the value.
  TokenBatch* held = nullptr;
  bool ended = false;  // the end of input was handed to the engine
  TokenPosition position;
  // NAME and HASHLINE texts handed out; each stays valid for kTextRing
  // further ones, as the scanner's own do.
  std::string texts[kTextRing];
  unsigned next_text = 0;
  bool scans_directly = false;  // the engine's call scans (no second thread, or not yet)
  // Tokens the engine scans for itself before the scanner moves to its
  // thread; 0: it never moves.
  long tokens_before_thread = 0;
  OutputSink* direct_sink = nullptr;  // without a second thread: where copied text goes
  Number direct_numbers[2];           // without a second thread: the last two FLOATs
  unsigned next_direct_number = 0;
  unsigned direct_name_changes = 0;  // without a second thread: the scanner's count seen

  alignas(64) TokenBatch batches[kBatchCount];
  std::thread thread;  // not joinable without a second thread

  ~TokenPipeline();
};

// Prepares the engine to scan `in` for itself, and, with `second_thread`,
// to move the scanner to a second thread after kTokensBeforeThread tokens,
// or at once for a large regular file (not on a single processor, nor when
// no thread can be had). `name`
// is what messages call the input before any line marker.
void start_pipeline(TokenPipeline& p, std::FILE* in, const std::string& name,
                    bool second_thread = true);

int take_token_slowly(TokenPipeline& p, OutputSink& sink, SemanticValue& value);
int take_token_directly(TokenPipeline& p, OutputSink& sink, SemanticValue& value);

// The next token for the engine, as next_token gives it; copied text due
// before it goes to `sink` first. Rethrows the scanner's failure where it
// happened. Inline for the usual token: a number or keyword with nothing
// copied before it.
inline int take_token(TokenPipeline& p, OutputSink& sink, SemanticValue& value) {
  if (p.scans_directly) return take_token_directly(p, sink, value);
  const ScannedToken* token = p.next;
  if (token == p.end || token == p.name_change || token->copied_end != p.copied_done ||
      token->kind <= 0 || static_cast<unsigned>(token->kind - kFirstTextKind) < 2)
    return take_token_slowly(p, sink, value);
  p.next = token + 1;
  p.position.line = token->line;
  value = token->value;
  return token->kind;
}

// Stops the scanning thread and waits for it; the destructor does this too.
void stop_pipeline(TokenPipeline& p);
