/*
 * Counts each fate and writes the end-of-run summary, along with a progress line on a terminal.
 * The summary shows the totals, then up to `kListed` items of each list: the messages of failed
 * files, the names of flattened files and the warnings, sorted. The progress line is drawn only
 * when `progress_on` finds standard error to be a terminal. `draw_progress` rewrites it in place,
 * and `clear_progress` erases it only if a draw has happened.
 */
#include "summary.h"

#include <algorithm>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr std::size_t kListed = 20;  // of each list, on the screen

void list(std::FILE* out, const char* title, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  std::fprintf(out, "%s:\n", title);
  // Shows at most 20 lines and then says how many are left out.
  for (std::size_t i = 0; i < lines.size() && i < kListed; ++i) {
    std::fprintf(out, "  %s\n", lines[i].c_str());
  }
  if (lines.size() > kListed) {
    std::fprintf(out, "  ... and %zu more (--report lists them all)\n", lines.size() - kListed);
  }
}

std::string duration(double seconds) {
  // Rounds to the nearest second. 95.4 gives "1m35s", and 3725 gives "1h02m", with the seconds
  // dropped once an hour is reached.
  long s = static_cast<long>(seconds + 0.5);
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%ldh%02ldm", s / 3600, s / 60 % 60);
  } else {
    std::snprintf(text, sizeof text, "%ldm%02lds", s / 60, s % 60);
  }
  return text;
}

}  // namespace

Counts count_fates(const Tree& tree) {
  Counts c;
  for (const TreeFile& file : tree.files) {
    switch (file.fate) {
      case Fate::lifted: ++c.lifted; break;
      case Fate::flattened: ++c.flattened; break;
      case Fate::unchanged: ++c.unchanged; break;
      case Fate::copied: ++c.copied; break;
      case Fate::linked: ++c.linked; break;
      case Fate::failed: ++c.failed; break;
      case Fate::pending: ++c.pending; break;
    }
  }
  return c;
}

void write_summary(std::FILE* out, const Tree& tree, bool interrupted) {
  Counts c = count_fates(tree);
  std::fprintf(out, "treelift: %s -> %s%s\n", tree.source.c_str(), tree.destination.c_str(),
               interrupted ? " (interrupted: a rerun goes on from here)" : "");
  // Flattened files count among lifted, and linked among copied, each noted in brackets when there
  // are any.
  std::fprintf(out, "  lifted     %zu", c.lifted + c.flattened);
  if (c.flattened > 0) std::fprintf(out, " (%zu from the preprocessor's output)", c.flattened);
  std::fprintf(out, "\n  unchanged  %zu\n", c.unchanged);
  std::fprintf(out, "  copied     %zu", c.copied + c.linked);
  if (c.linked > 0) std::fprintf(out, " (%zu hard-linked)", c.linked);
  std::fprintf(out, "\n  failed     %zu\n", c.failed);
  if (c.pending > 0) std::fprintf(out, "  not done   %zu\n", c.pending);
  std::size_t previews = 0;
  for (const TreeFile& file : tree.files) previews += !file.preview.empty();
  if (previews > 0) std::fprintf(out, "  previews   %zu\n", previews);
  std::vector<std::string> failed, flattened, warnings;
  for (const TreeFile& file : tree.files) {
    // The failed list holds each file's message, not its path.
    if (file.fate == Fate::failed) failed.push_back(file.message);
    if (file.fate == Fate::flattened) flattened.push_back(file.rel);
  }
  for (const Warning& w : tree.warnings) warnings.push_back(w.file + ", " + w.text);
  std::sort(warnings.begin(), warnings.end());
  list(out, "failed", failed);
  list(out, "lifted from the C preprocessor's output (macros expanded, includes flattened)",
       flattened);
  list(out, "warnings", warnings);
}

ProgressLine progress_on(std::FILE* err) {
  ProgressLine line;
  // Anything else leaves `to` null, so the other progress calls do nothing.
  if (err != nullptr && ::isatty(::fileno(err))) line.to = err;
  return line;
}

void draw_progress(ProgressLine& line, std::size_t done, std::size_t total, std::size_t failed) {
  if (line.to == nullptr) return;
  double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - line.start).count();
  std::string left = "?";
  // Estimates from the average so far. Ten seconds for 25 of 100 files gives 10 × 75 / 25 = 30 s,
  // shown as "0m30s". Before any file is done the estimate is "?".
  if (done > 0 && done < total) left = duration(elapsed * double(total - done) / double(done));
  if (done >= total) left = "0m00s";
  // "\r" returns to the start of the line and "\033[K" erases it, so each draw replaces the last.
  std::fprintf(line.to, "\r\033[K%zu of %zu files done, %zu failed, %s left", done, total, failed,
               left.c_str());
  std::fflush(line.to);
  line.drawn = true;
}

void clear_progress(ProgressLine& line) {
  if (line.to == nullptr || !line.drawn) return;
  std::fprintf(line.to, "\r\033[K");
  std::fflush(line.to);
  line.drawn = false;
}
