#include "driver.h"

#include <cstdlib>
#include <memory>
#include <new>

#include "fatal.h"
#include "translation.h"

namespace {

constexpr const char* kHeader = "/* Converted by scenelift */\n#define ENDCAPS\n";

// What was translated before a fatal condition still goes out; standard
// output failing then is reported too, before that condition's message.
void flush_after_failure(Translation& t) {
  if (t.sink.write_failed) return;  // already reported by the failure itself
  try {
    flush_sink(t.sink);
  } catch (const Fatal& failure) {
    std::fputs(failure.message.c_str(), t.err);
  }
}

// Ends a run that a fatal condition stopped: the engine's grown stacks and
// the open definitions are released, what was translated goes out, then
// the message.
int stop(Translation& t, const Fatal& failure) {
  std::free(t.parser_stack);
  t.parser_stack = nullptr;
  discard_captures(t.sink);
  flush_after_failure(t);
  std::fputs(failure.message.c_str(), t.err);
  return failure.status;
}

int translate(Translation& t) {
  try {
    put_text(t.sink, kHeader);
    int status = parse_scene(t);
    discard_captures(t.sink);  // definitions still open are never written
    flush_sink(t.sink);
    return status;
  } catch (const Fatal& failure) {
    return stop(t, failure);
  } catch (const std::bad_alloc&) {
    return stop(t, Fatal{"Out of memory.\n", 1});
  }
}

}  // namespace

void report_parse_error(Translation& t, const char* message) {
  const char* file = t.current_file_name.empty() ? "stdin" : t.current_file_name.c_str();
  std::fprintf(t.err, "scenelift: %s, line %d: %s \n", file, static_cast<int>(t.current_line), message);
}

int run_scenelift(const std::vector<std::string>& args, std::FILE* in, std::FILE* out,
                  std::FILE* err) {
  if (args.size() > 2) {
    std::fprintf(err, "usage: %s [oldfile]\n", args[0].c_str());
    return 1;
  }
  std::FILE* input = in;
  if (args.size() == 2) {
    input = std::fopen(args[1].c_str(), "r");
    if (input == nullptr) {
      std::fprintf(err, "Cannot open %s\n", args[1].c_str());
      return 2;
    }
  }
  auto t = std::make_unique<Translation>();
  t->err = err;
  open_sink(t->sink, out);
  open_scanner(t->scanner, input);
  int status = translate(*t);
  if (input != in) std::fclose(input);
  return status;
}
