/*
 * Runs one conversion of a scene into a page: run parses the options, answers help, version and
 * usage errors, and refuses a terminal or the scene itself as the output. It then reads the scene,
 * finishes it and writes the page. Reading tries this program's own preprocessor first and uses
 * the system's cpp only when a -D NAME=VALUE or a line needs it, and only for a named file. Each
 * step returns an empty string on success or the whole message, which run writes to err before
 * choosing the exit status.
 */
#include "sceneview.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string_view>

#include "cpp_pipe.h"
#include "finish.h"
#include "joined.h"
#include "options.h"
#include "page_writer.h"
#include "reader.h"
#include "run_ending.h"
#include "scanner.h"
#include "source_lines.h"
#include "version.h"

namespace {

constexpr std::string_view kWho = "sceneview: ";
constexpr std::string_view kOutOfMemory = "sceneview: out of memory\n";

using run_ending::put_message;

std::string place_text(const Scene& scene, SourceRef where) {
  std::string file = where.file < scene.file_names.size() ? scene.file_names[where.file] : "?";
  if (where.line == 0) return file;
  return file + ", line " + std::to_string(where.line);
}

// Reads a named scene through the system's C preprocessor, whose line
// markers keep the places messages name. `why` says what asked for it.
// Returns an empty string when the scene was read, else the message.
std::string read_through_cpp(const ViewOptions& options, const std::string& why, Scene& scene) {
  CppRun run;
  std::string problem;
  if (!start_cpp(options.input, options.names, run, problem)) {
    return joined(
        {kWho, why, " needs the C preprocessor (cpp), which could not be run: ", problem, "\n"});
  }
  // The own preprocessor may already have filled part of the scene before it gave up, so reading
  // starts again from an empty one.
  scene = Scene{};
  std::string message;
  try {
    // The -D and -U names went to cpp through start_cpp, so the line source gets no defined names
    // here.
    LineSource lines(scene.file_names, options.input, run.output, {});
    ViewScanner scan(lines, scene);
    read_scene(scan, scene, folder_of(options.input));
    scene.not_shown.insert(scene.not_shown.end(), lines.notes.begin(), lines.notes.end());
  } catch (const SceneError& error) {
    message = joined({kWho, place_text(scene, error.where), ": ", error.text, "\n"});
  } catch (const NeedsCpp& again) {
    message = joined(
        {kWho, place_text(scene, again.where), ": ", again.text, " left by the C preprocessor\n"});
  }
  // Stopped early, cpp may fail on the pipe closed before it: the message
  // that stopped the reading is the one to give.
  int status = finish_cpp(run);
  if (status != 0 && message.empty()) {
    return joined({kWho, options.input, ": the C preprocessor failed (status ",
                   std::to_string(status), ")\n"});
  }
  return message;
}

// Reads the scene through this program's own preprocessor, or, when a line
// or a -D NAME=VALUE needs a full C preprocessor, through cpp. Returns an
// empty string when the scene was read, else the complete message.
std::string read_input(const ViewOptions& options, std::FILE* in, Scene& scene) {
  // Names apply in command-line order, so a later -U undoes an earlier -D: "-DCAPS -U CAPS" leaves
  // CAPS undefined.
  std::set<std::string> defined;
  std::string valued;  // a -D with a value
  for (const auto& [name, define] : options.names) {
    if (name.find('=') != std::string::npos) valued = name;
    if (define) {
      defined.insert(name);
    } else {
      defined.erase(name);
    }
  }
  bool from_stdin = options.input == "-";
  // Only cpp handles a valued name, and cpp reads a named file only, so standard input with such a
  // name fails before anything is read.
  if (!valued.empty()) {
    if (from_stdin) {
      return joined(
          {kWho, "-D ", valued, " needs the C preprocessor, which reads a named file only\n"});
    }
    return read_through_cpp(options, "-D " + valued, scene);
  }
  try {
    // Standard input is handed over as a stream; a named file goes as nullptr and is opened by its
    // name, with its folder as the base for relative names.
    LineSource lines(scene.file_names, options.input, from_stdin ? in : nullptr, defined);
    ViewScanner scan(lines, scene);
    read_scene(scan, scene, from_stdin ? std::string() : folder_of(options.input));
    scene.not_shown.insert(scene.not_shown.end(), lines.notes.begin(), lines.notes.end());
    return {};
  } catch (const SceneError& error) {
    return joined({kWho, place_text(scene, error.where), ": ", error.text, "\n"});
  } catch (const NeedsCpp& needs) {
    // The place is taken now, while file_names still holds the first attempt's files, since
    // read_through_cpp empties the scene.
    std::string why = joined({place_text(scene, needs.where), ": ", needs.text});
    if (from_stdin) {
      return joined({kWho, why, " needs the C preprocessor, which reads a named file only\n"});
    }
    return read_through_cpp(options, why, scene);
  }
}

// Removes the file at path when it goes out of scope, unless path was cleared: after a successful
// rename, or when mkstemp made no file.
struct TempFile {
  std::string path;
  ~TempFile() {
    if (!path.empty()) ::unlink(path.c_str());
  }
};

// Writes the page under a temporary name beside `target`, then renames it.
std::string write_to_file(const Scene& scene, const std::string& title, const std::string& target) {
  // The temporary sits in the target's folder, so a folder that does not exist fails here with the
  // target named, e.g. "page.html: No such file or directory".
  TempFile temp{folder_of(target) + ".sceneview-XXXXXX"};
  int fd = ::mkstemp(temp.path.data());
  if (fd < 0) {
    std::string reason = std::strerror(errno);
    temp.path.clear();
    return std::string(kWho) + target + ": " + reason + "\n";
  }
  ::fchmod(fd, 0644);
  std::FILE* stream = ::fdopen(fd, "w");
  if (stream == nullptr) {
    ::close(fd);
    return std::string(kWho) + target + ": " + std::strerror(errno) + "\n";
  }
  // error keeps the first failure, from write_page, fflush or fclose in that order; fclose runs
  // even after a failure so the descriptor is released.
  int error = 0;
  try {
    write_page(scene, title, stream);
  } catch (const PageWriteFailure& failure) {
    error = failure.error_number;
  }
  if (std::fflush(stream) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  if (std::fclose(stream) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  // The target is replaced only once the whole page is written and closed; after any failure
  // TempFile removes the partial file.
  if (error == 0 && std::rename(temp.path.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) return std::string(kWho) + target + ": write: " + std::strerror(error) + "\n";
  temp.path.clear();
  return {};
}

std::string write_to_stream(const Scene& scene, const std::string& title, std::FILE* out) {
  int error = 0;
  try {
    write_page(scene, title, out);
  } catch (const PageWriteFailure& failure) {
    error = failure.error_number;
  }
  // ferror also reports a failure the stream recorded before this flush; out is not closed, since
  // the caller owns it.
  if (error == 0 && (std::fflush(out) != 0 || std::ferror(out))) error = errno != 0 ? errno : EIO;
  if (error != 0) return std::string(kWho) + "write: " + std::strerror(error) + "\n";
  return {};
}

int run(const std::vector<std::string>& args, std::FILE* in, std::FILE* out, std::FILE* err) {
  ViewOptions options = parse_command_line(
      std::vector<std::string>(args.begin() + (args.empty() ? 0 : 1), args.end()));
  switch (options.asked) {
    case Asked::help: return run_ending::put_own_text(out, err, kWho, kHelpText);
    case Asked::version:
      return run_ending::put_own_text(
          out, err, kWho, "sceneview " SCENE_CONVERTERS_VERSION "\n" SCENE_CONVERTERS_LICENCE_TEXT);
    case Asked::usage_error:
      put_message(err, std::string(kWho) + options.problem + "\n" + kUsageLine);
      return kStatusUsage;
    case Asked::run: break;
  }
  // A page of a megabyte or more is no use on a terminal.
  if (options.output.empty() && ::isatty(fileno(out))) {
    put_message(err,
                joined({kWho, "the page would go to a terminal; give -o PAGE.html\n", kUsageLine}));
    return kStatusUsage;
  }
  std::error_code ignored;
  // Any failure of equivalent, such as a page that does not exist yet, goes into ignored and gives
  // false, so the run goes on.
  if (!options.output.empty() && options.input != "-" &&
      std::filesystem::equivalent(options.output, options.input, ignored)) {
    put_message(err, joined({kWho, options.output, ": is the scene itself; nothing written\n"}));
    return kStatusFailure;
  }
  Scene scene;
  std::string problem = read_input(options, in, scene);
  if (!problem.empty()) {
    put_message(err, problem);
    return kStatusFailure;
  }
  finish_scene(scene);
  std::string title = options.input == "-" ? "stdin" : options.input;
  problem = options.output.empty() ? write_to_stream(scene, title, out)
                                   : write_to_file(scene, title, options.output);
  if (!problem.empty()) {
    put_message(err, problem);
    return kStatusFailure;
  }
  return kStatusSuccess;
}

}  // namespace

int run_sceneview(const std::vector<std::string>& args, std::FILE* in, std::FILE* out,
                  std::FILE* err) {
  return run_ending::out_of_memory_ends(err, kOutOfMemory, [&] { return run(args, in, out, err); });
}

int sceneview_main(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err) {
  return run_ending::out_of_memory_ends(err, kOutOfMemory, [&] {
    return run_sceneview(run_ending::command_line_with_name(argc, argv, "sceneview"), in, out, err);
  });
}
