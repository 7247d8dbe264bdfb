/*
 * Lifts one scene by calling run_scenelift in this process, writing into a temporary file that is
 * renamed into place only on success. On a failure, the line scenelift names is searched for a
 * macro in the scene's reach; with a preprocessor set and no #include leading out of SRC, the file
 * is preprocessed and lifted again from that text on the input stream, with the fate flattened.
 * summary_message rewrites scenelift's first message line so that it names the file below SRC,
 * also for the stdin run.
 */
#include "lift.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include "content_hash.h"
#include "driver.h"
#include "plan.h"
#include "preprocess.h"
#include "scene_scan.h"

namespace {

constexpr const char* kProgramPrefix = "scenelift: ";

// A stream on memory for scenelift's messages.
struct MessageStream {
  char* bytes = nullptr;
  size_t length = 0;
  std::FILE* stream = nullptr;
  // A null stream means no memory; run_into checks for it before use.
  MessageStream() { stream = ::open_memstream(&bytes, &length); }
  ~MessageStream() {
    if (stream != nullptr) std::fclose(stream);
    std::free(bytes);
  }
  std::string text() {
    if (stream != nullptr) std::fflush(stream);
    // The flush brings bytes and length up to date with all that was written.
    return bytes != nullptr ? std::string(bytes, length) : std::string();
  }
};

// The line a message names, or 0.
long line_named(const std::string& message) {
  size_t at = message.find(", line ");
  if (at == std::string::npos) return 0;
  return std::strtol(message.c_str() + at + 7, nullptr, 10);
}

// A macro of the scene's reach named on the line where its parse stopped:
// the scene needs the preprocessor. "" when none is.
std::string macro_on_failed_line(const Tree& tree, std::size_t index, long line) {
  if (line <= 0) return "";
  // No macro in reach: the file need not be read at all.
  std::vector<std::string> macros = macros_in_reach(tree, index);
  if (macros.empty()) return "";
  std::string text;
  if (!read_whole_file(source_path(tree, tree.files[index].rel), text)) return "";
  for (const std::string& word : words_of_line(text, line)) {
    for (const std::string& macro : macros) {
      if (word == macro) return macro;
    }
  }
  return "";
}

struct Attempt {
  int status = 0;
  std::string message;
  std::uint64_t size = 0;
  std::uint64_t inode = 0;
};

// One run of scenelift into a temporary file beside the output; renamed into
// place only when it succeeded.
Attempt run_into(const TreeFile& file, const std::string& final_path,
                 const std::vector<std::string>& args, std::FILE* in) {
  Attempt a;
  TemporaryOutput temporary;
  std::string problem = create_temporary(temporary, final_path, file.mode);
  // Status 1 with the reason as the message, as for any failed run.
  if (!problem.empty()) return {1, problem, 0, 0};
  std::FILE* out = ::fdopen(temporary.fd, "w");
  if (out == nullptr) {
    discard_temporary(temporary);
    return {1, "cannot write " + final_path + ": " + reason_of(errno), 0, 0};
  }
  // fclose(out) closes the descriptor from here on, so -1 keeps discard and commit from closing it
  // a second time.
  temporary.fd = -1;  // the stream owns it now
  MessageStream err;
  if (err.stream == nullptr) {
    std::fclose(out);
    discard_temporary(temporary);
    return {1, "out of memory", 0, 0};
  }
  a.status = run_scenelift(args, in, out, err.stream);
  a.message = err.text();
  // The position before the close is the number of bytes written, taken as the output size; a
  // negative one becomes 0 below.
  long end = std::ftell(out);
  bool closed = std::fclose(out) == 0;
  // A failed close turns a success into a failure, with a message shaped like scenelift's so that
  // summary_message strips the prefix.
  if (a.status == 0 && !closed) {
    a.status = 1;
    a.message = kProgramPrefix + std::string("write: ") + reason_of(errno) + "\n";
  }
  if (a.status != 0) {
    discard_temporary(temporary);
    return a;
  }
  a.size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
  a.inode = temporary.inode;
  problem = commit_temporary(temporary);
  if (!problem.empty()) return {1, problem, 0, 0};
  return a;
}

}  // namespace

std::string summary_message(const std::string& message, const std::string& given_name,
                            const std::string& rel) {
  // Only the first line counts, without the blanks at its end.
  std::string line = message.substr(0, message.find('\n'));
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (line.starts_with(kProgramPrefix)) line.erase(0, std::strlen(kProgramPrefix));
  if (line.starts_with(given_name + ", ")) return rel + line.substr(given_name.size());
  if (line.starts_with("stdin, ")) return rel + " (preprocessed)" + line.substr(5);
  if (line == "Cannot open " + given_name) return rel + ": cannot be opened";
  if (line.empty()) line = "failed";
  return rel + ": " + line;
}

FileOutcome lift_scene(const Tree& tree, std::size_t index, const LiftSettings& settings,
                       FolderCache& folders) {
  const TreeFile& file = tree.files[index];
  FileOutcome outcome;
  std::string problem = prepare_folder(tree, folders, file.rel);
  if (!problem.empty()) {
    outcome.message = file.rel + ": " + problem;
    return outcome;
  }
  std::string given = source_path(tree, file.rel);
  std::string final_path = destination_path(tree, file.rel);
  // First attempt: scenelift opens the file itself, with no input stream.
  Attempt a = run_into(file, final_path, {"scenelift", given}, nullptr);
  if (a.status == 0) {
    outcome.fate = Fate::lifted;
    outcome.output_size = a.size;
    outcome.output_inode = a.inode;
    return outcome;
  }
  // Set now, and kept as it is when no macro explains the failure.
  outcome.message = summary_message(a.message, given, file.rel);
  std::string macro = macro_on_failed_line(tree, index, line_named(a.message));
  if (macro.empty()) return outcome;
  if (settings.preprocessor.empty()) {
    outcome.message += " (uses the macro " + macro + "; --expand-macros lifts it)";
    return outcome;
  }
  if (reaches_outside(tree, index)) {  // the preprocessor would read it
    outcome.message += " (uses the macro " + macro +
                       "; not expanded: an #include leaves SRC, and is not followed there)";
    return outcome;
  }
  std::string text;
  problem = preprocess_file(settings.preprocessor, given, text);
  if (!problem.empty()) {
    outcome.message = file.rel + ": " + problem;
    return outcome;
  }
  std::FILE* in = ::fmemopen(text.data(), text.size(), "r");
  if (text.empty()) in = std::fopen("/dev/null", "r");  // fmemopen refuses no bytes
  if (in == nullptr) {
    outcome.message = file.rel + ": cannot read the preprocessed text";
    return outcome;
  }
  // No file argument: scenelift reads the preprocessed text from `in`, so its messages name stdin.
  a = run_into(file, final_path, {"scenelift"}, in);
  std::fclose(in);
  if (a.status != 0) {
    outcome.message = summary_message(a.message, given, file.rel);
    return outcome;
  }
  outcome.fate = Fate::flattened;
  outcome.output_size = a.size;
  outcome.output_inode = a.inode;
  // Drops the first attempt's message, set above.
  outcome.message.clear();
  return outcome;
}
