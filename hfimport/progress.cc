/*
 * Prints GDAL-style ticks to a caller's stream: a fraction maps to 0 to 40 ticks, each printed
 * once, and last_tick, shared by both functions, lets end_progress_line close a line cut short.
 */
#include "progress.h"

#include <algorithm>
#include <string>

namespace hfimport {

void show_progress(TermProgress& progress, double fraction) {
  if (progress.stream == nullptr) {
    return;
  }
  int tick = std::clamp(static_cast<int>(fraction * 40.0), 0, 40);
  if (tick <= progress.last_tick) {
    return;
  }
  std::string text;
  while (progress.last_tick < tick) {
    ++progress.last_tick;
    if (progress.last_tick % 4 == 0) {
      // Every fourth tick is a tenth: tick 0 prints 0, tick 12 prints 30.
      text += std::to_string(progress.last_tick / 4 * 10);
    } else {
      text += '.';
    }
  }
  if (tick == 40) {
    text += " - done.\n";
  }
  std::fputs(text.c_str(), progress.stream);
  std::fflush(progress.stream);
}

void end_progress_line(TermProgress& progress) {
  if (progress.stream != nullptr && progress.last_tick >= 0 && progress.last_tick < 40) {
    std::fputc('\n', progress.stream);
    progress.last_tick = 40;
  }
}

}  // namespace hfimport
