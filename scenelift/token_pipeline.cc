#include "token_pipeline.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "grammar.hh"
#include "sink.h"

static_assert(NAME == kFirstTextKind && HASHLINE == kFirstTextKind + 1);

namespace {

void reset_batch(TokenBatch& b) {
  b.token_count = b.number_count = 0;
  b.names.clear();
  b.lines.clear();
  b.copied.clear();
  b.file_names.clear();
  b.flush_after = false;
  b.failure = nullptr;
}

// The next slot of the engine's ring of texts.
std::string& next_engine_text(TokenPipeline& p) {
  std::string& text = p.texts[p.next_text];
  p.next_text = (p.next_text + 1) % kTextRing;
  return text;
}

// Hands the batch being filled to the engine. Unless it is the last, takes
// an empty one to go on with, waiting while the engine holds them all.
void publish(TokenPipeline& p, bool input_waits, bool last) {
  p.filling->flush_after = input_waits;
  std::unique_lock hold(p.lock);
  p.full.push_back(p.filling);
  p.filling = nullptr;
  // Full batches piling up: the engine is the slower, and the next batch's
  // reals come with their texts made. Otherwise the engine makes them.
  p.scanner.make_texts = p.full.size() >= kBatchesBehind;
  p.changed.notify_all();
  if (last) return;
  if (p.empty.empty()) {
    p.scanner_sleeps = true;
    p.changed.wait(hold, [&p] { return p.stopping || p.empty.size() >= kBatchesToWakeFor; });
    p.scanner_sleeps = false;
  }
  if (p.stopping) throw ScanningStopped{};
  p.filling = p.empty.back();
  p.empty.pop_back();
  hold.unlock();
  reset_batch(*p.filling);
  p.scanner.to.copied = &p.filling->copied;
}

void hand_off_batch(void* owner, bool input_waits) {
  publish(*static_cast<TokenPipeline*>(owner), input_waits, false);
}

// The scanning thread: tokens into batches until the end of input, a
// failure, or the engine's stop.
void scan_ahead(TokenPipeline& p) {
  Scanner& s = p.scanner;
  unsigned file_name_changes = s.current_file_name_changes;
  try {
    for (;;) {
      int kind = next_token(s);
      TokenBatch& b = *p.filling;  // a hand-off inside next_token may have replaced it
      ScannedToken& token = b.tokens[b.token_count];
      token = {kind, static_cast<uint32_t>(b.copied.size()), s.token_value, s.current_line};
      if (kind == FLOAT) {
        Number& n = b.numbers[b.number_count++];
        n = s.number;
        token.value.number = &n;
      } else if (kind == NAME) {  // a token: at most kLongestToken characters
        token.value.integer = static_cast<int32_t>(b.names.size());
        b.names.append(s.token_value.text);
        b.names.push_back('\0');
      } else if (kind == HASHLINE) {
        token.value.integer = static_cast<int32_t>(b.lines.size());
        b.lines.emplace_back(s.token_value.text);
      }
      if (s.current_file_name_changes != file_name_changes) {
        file_name_changes = s.current_file_name_changes;
        b.file_names.emplace_back(static_cast<uint32_t>(b.token_count), s.current_file_name);
      }
      ++b.token_count;
      if (kind == 0) return publish(p, false, true);
      if (b.token_count == kBatchTokens) publish(p, false, false);
    }
  } catch (const ScanningStopped&) {
    return;
  } catch (...) {
    p.filling->failure = std::current_exception();
    publish(p, false, true);
  }
}

// Writes the copied text of the batch being read up to `end`.
void write_copied(TokenPipeline& p, OutputSink& sink, size_t end) {
  if (end == p.copied_done) return;
  put_bytes(sink, p.reading->copied.data() + p.copied_done, end - p.copied_done);
  p.copied_done = end;
}

// Done with the batch being read: the rest of its copied text, then its
// flush or failure; then the next batch, waiting for the scanner if need be.
void next_batch(TokenPipeline& p, OutputSink& sink) {
  if (TokenBatch* done = p.reading) {
    write_copied(p, sink, done->copied.size());
    bool flush = done->flush_after;
    std::exception_ptr failure = done->failure;
    // A batch without tokens holds no value the engine may still take.
    TokenBatch* given_back = done;
    if (done->token_count != 0) std::swap(given_back, p.held);
    {
      std::lock_guard hold(p.lock);
      if (given_back != nullptr) p.empty.push_back(given_back);
      p.reading = nullptr;
      if (p.scanner_sleeps && p.empty.size() >= kBatchesToWakeFor) p.changed.notify_all();
    }
    if (failure) std::rethrow_exception(failure);
    if (flush) flush_sink(sink);
  }
  std::unique_lock hold(p.lock);
  p.changed.wait(hold, [&p] { return !p.full.empty(); });
  TokenBatch& b = *p.full.front();
  p.full.erase(p.full.begin());
  p.reading = &b;
  p.next = b.tokens.get();
  p.end = p.next + b.token_count;
  p.copied_done = p.next_name = 0;
  p.name_change = b.file_names.empty() ? nullptr : p.next + b.file_names[0].first;
}

// Without a second thread the engine's own call scans each token: copied
// text goes straight to the sink, and out before a read that would wait.
// It is taken once, even when the sink fails on it, so that the failure
// path below cannot write it again.
[[gnu::noinline]] void hand_off_directly(void* owner, bool input_waits) {
  TokenPipeline& p = *static_cast<TokenPipeline*>(owner);
  struct Taken {
    std::string& copied;
    ~Taken() { copied.clear(); }
  } taken{p.filling->copied};
  put_bytes(*p.direct_sink, taken.copied.data(), taken.copied.size());
  if (input_waits) flush_sink(*p.direct_sink);
}

// A regular file this long is known to be worth the thread from the start.
bool is_large_file(const InputSource& in) {
  struct stat status;
  return in.fd >= 0 && ::fstat(in.fd, &status) == 0 && S_ISREG(status.st_mode) &&
         status.st_size >= kLargeFile;
}

// A second thread pays only where a second processor can run it.
bool processors_to_spare() {
  cpu_set_t allowed;
  return ::sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) > 1;
}

bool start_thread(TokenPipeline& p) {
  if (!processors_to_spare()) return false;
  p.scanner.to.hand_off = hand_off_batch;
  if (p.scanner.input.may_wait) {
    if (::pipe2(p.wake_fds, O_CLOEXEC) != 0) return false;
    p.scanner.to.wake_fd = p.wake_fds[0];
  }
  try {
    p.thread = std::thread(scan_ahead, std::ref(p));
  } catch (const std::system_error&) {
    return false;
  }
  p.scans_directly = false;
  return true;
}

// From here on the scanner runs on the second thread, when it can; the
// engine's next token comes from the first batch. Otherwise the engine
// goes on scanning for itself.
[[gnu::noinline]] void move_scanner_to_thread(TokenPipeline& p) {
  if (start_thread(p)) return;
  stop_pipeline(p);
  p.scanner.to.hand_off = hand_off_directly;
  p.scanner.to.wake_fd = -1;
}

}  // namespace

void start_pipeline(TokenPipeline& p, std::FILE* in, const std::string& name, bool second_thread) {
  p.full.reserve(kBatchCount);  // so that the last hand-off cannot fail for memory
  p.empty.reserve(kBatchCount);
  for (TokenBatch& b : p.batches) {
    b.tokens = std::make_unique_for_overwrite<ScannedToken[]>(kBatchTokens);
    b.numbers = std::make_unique_for_overwrite<Number[]>(kBatchTokens);
    p.empty.push_back(&b);
  }
  p.filling = p.empty.back();
  p.empty.pop_back();
  p.position.file_name = name;
  ScannerOwner to{&p.filling->copied, hand_off_directly, &p, -1};
  open_scanner(p.scanner, in, name, to);
  p.scans_directly = true;
  p.tokens_before_thread = second_thread ? kTokensBeforeThread : 0;
  if (second_thread && is_large_file(p.scanner.input)) move_scanner_to_thread(p);
}

int take_token_slowly(TokenPipeline& p, OutputSink& sink, SemanticValue& value) {
  if (p.ended) return 0;
  while (p.next == p.end) next_batch(p, sink);
  TokenBatch& b = *p.reading;
  const ScannedToken& token = *p.next++;
  write_copied(p, sink, token.copied_end);
  if (&token == p.name_change) {
    p.position.file_name = b.file_names[p.next_name++].second;
    p.name_change = p.next_name == b.file_names.size()
                        ? nullptr
                        : b.tokens.get() + b.file_names[p.next_name].first;
  }
  if (token.kind == 0) {
    // The end of input keeps the position of the last token.
    p.ended = true;
    return 0;
  }
  p.position.line = token.line;
  value = token.value;
  if (token.kind == NAME || token.kind == HASHLINE) {
    std::string& text = next_engine_text(p);
    size_t at = static_cast<size_t>(token.value.integer);
    if (token.kind == NAME) {
      text.assign(b.names.data() + at);
    } else {
      text.swap(b.lines[at]);
    }
    value.text = text.c_str();
  }
  return token.kind;
}

namespace {

// A text goes to the engine's own ring, as the batches' texts do: the
// scanner's ring is reused once the scanner moves to its thread. Out of
// line, as is the next: their string work would make every token's call
// save registers.
[[gnu::noinline]] const char* take_text_directly(TokenPipeline& p) {
  std::string& text = next_engine_text(p);
  text.swap(p.scanner.texts[(p.scanner.next_text + kTextRing - 1) % kTextRing]);
  return text.c_str();
}

// Rare: the file name changes only at a line marker.
[[gnu::noinline]] void take_file_name_directly(TokenPipeline& p) {
  p.direct_name_changes = p.scanner.current_file_name_changes;
  p.position.file_name = p.scanner.current_file_name;
}

}  // namespace

namespace {

// A scanner that fails (a NUL byte, an overlong token, a failed read) may
// have copied tabs and comments since its last token: they reach the sink
// before the failure goes on, as the scanning thread's batch hands them over
// before its failure. Out of line and off the path of a token that scans.
[[gnu::noinline, gnu::cold]] void pass_on_copied_text(TokenPipeline& p) {
  if (!p.filling->copied.empty()) hand_off_directly(&p, false);
}

}  // namespace

int take_token_directly(TokenPipeline& p, OutputSink& sink, SemanticValue& value) {
  Scanner& s = p.scanner;
  p.direct_sink = &sink;
  int kind;
  try {
    kind = next_token(s);
  } catch (...) {
    pass_on_copied_text(p);
    throw;
  }
  if (!p.filling->copied.empty()) hand_off_directly(&p, false);
  p.position.line = s.current_line;
  if (p.direct_name_changes != s.current_file_name_changes) take_file_name_directly(p);
  value = s.token_value;
  if (kind == FLOAT) {
    Number& n = p.direct_numbers[p.next_direct_number++ % 2];
    n = s.number;
    value.number = &n;
  } else if (kind == NAME || kind == HASHLINE) {
    value.text = take_text_directly(p);
  }
  if (p.tokens_before_thread > 0 && kind != 0 && --p.tokens_before_thread == 0)
    move_scanner_to_thread(p);
  return kind;
}

void stop_pipeline(TokenPipeline& p) {
  if (p.thread.joinable()) {
    {
      std::lock_guard hold(p.lock);
      p.stopping = true;
      p.changed.notify_all();
    }
    if (p.wake_fds[1] >= 0) {
      char wake = 1;
      while (::write(p.wake_fds[1], &wake, 1) < 0 && errno == EINTR) {
      }
    }
    p.thread.join();
  }
  for (int& fd : p.wake_fds) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

TokenPipeline::~TokenPipeline() { stop_pipeline(*this); }
