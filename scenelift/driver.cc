#include "driver.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "fatal.h"
#include "run_ending.h"
#include "translation.h"
#include "version.h"

namespace {

constexpr const char* kHeader = "/* Converted by scenelift */\n#define ENDCAPS\n";
// Where no byte count is known; checked allocations give theirs.
constexpr const char* kOutOfMemory = "scenelift: Out of memory.\n";
constexpr const char* kWho = "scenelift: ";  // begins a failed write's report

void write_usage(std::FILE* to, const std::string& program) {
  std::fprintf(to, "usage: %s [oldfile]\n", program.c_str());
}

constexpr const char* kHelpText =
    "usage: scenelift [oldfile]\n"
    "Translates a scene from the older syntax into the current one. Reads\n"
    "oldfile, or standard input when there is none or it is \"-\"; writes the\n"
    "translation on standard output and messages on standard error.\n"
    "Exit status: 0 translated; 1 usage, syntax, scanner, memory or write error;\n"
    "2 input not opened, or definitions nested too deeply; 255 a definition's\n"
    "text cannot grow.\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and licence and exit\n";

constexpr const char* kVersionText =
    "scenelift " SCENE_CONVERTERS_VERSION "\n" SCENE_CONVERTERS_LICENCE_TEXT;

// Runs the parse and ends the run in one place. What was translated goes
// out also after a failure, then the messages, in the order the failures
// happened; the first failure's status is the run's.
int translate(Translation& t, int (*parse)(Translation&)) {
  auto end_after = [&t](const run_ending::Failure& first) {
    // The text of definitions still open stays in their captures, never
    // written; a failed write is not tried again.
    return run_ending::end_run<Fatal>(t.err, first, kOutOfMemory, [&t] {
      if (!t.sink.write_failed) flush_sink(t.sink);
    });
  };
  int status = kStatusSuccess;
  try {
    put_text(t.sink, kHeader);
    status = parse(t);  // a syntax error or overflow is reported already
  } catch (const Fatal& stop) {
    return end_after({stop.message, stop.status});
  } catch (const std::bad_alloc&) {
    return end_after({kOutOfMemory, kStatusFailure});
  }
  return end_after({"", status});
}

}  // namespace

void report_parse_error(Translation& t, const char* message) {
  const TokenPosition& at = t.tokens.position;
  std::fprintf(t.err, "scenelift: %s, line %lld: %s \n", at.file_name.c_str(),
               static_cast<long long>(at.line), message);
}

const Number* keep_integer(Translation& t, int32_t value) {
  char text[kNumberTextSize];
  size_t length = format_integer(value, text);
  Number* kept = next_kept_number(t);
  kept->real = value;
  std::memcpy(kept->text, text, sizeof kept->text);
  kept->length = static_cast<uint8_t>(length);
  return kept;
}

namespace {

struct CloseInput {
  void operator()(std::FILE* input) const { std::fclose(input); }
};

int run_command_line(const std::vector<std::string>& args, std::FILE* in, std::FILE* out,
                     std::FILE* err, bool reference) {
  if (args.size() > 2) {
    write_usage(err, args[0]);
    return kStatusFailure;
  }
  std::FILE* input = in;
  std::unique_ptr<std::FILE, CloseInput> named_input;  // closed however the run ends
  std::string input_name = "stdin";
  if (args.size() == 2) {
    const std::string& arg = args[1];
    if (arg == "--help") return run_ending::put_own_text(out, err, kWho, kHelpText);
    if (arg == "--version") return run_ending::put_own_text(out, err, kWho, kVersionText);
    if (arg != "-") {
      named_input.reset(std::fopen(arg.c_str(), "r"));
      if (!named_input) {
        std::fprintf(err, "Cannot open %s\n", arg.c_str());
        return kStatusNotOpenedOrTooDeep;
      }
      input = named_input.get();
      input_name = arg;
    }
  }
  auto t = std::make_unique<Translation>();
  t->err = err;
  open_sink(t->sink, out);
  start_pipeline(t->tokens, input, input_name, !reference);
  return translate(*t, reference ? parse_scene_with_bison_loop : parse_scene);
}

}  // namespace

// Memory that runs out outside the parse (the argument list, the input's
// name, the translator's state and buffers) ends the run as it does inside.
int run_scenelift(const std::vector<std::string>& args, std::FILE* in, std::FILE* out,
                  std::FILE* err) {
  return run_ending::out_of_memory_ends(
      err, kOutOfMemory, [&] { return run_command_line(args, in, out, err, false); });
}

int run_scenelift_reference(const std::vector<std::string>& args, std::FILE* in, std::FILE* out,
                            std::FILE* err) {
  return run_ending::out_of_memory_ends(err, kOutOfMemory,
                                        [&] { return run_command_line(args, in, out, err, true); });
}

int scenelift_main(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err) {
  return run_ending::out_of_memory_ends(err, kOutOfMemory, [&] {
    return run_scenelift(run_ending::command_line_with_name(argc, argv, "scenelift"), in, out, err);
  });
}
