// Progress on the error stream in the style GDAL's command-line tools use
// ("0...10...20...30...40...50...60...70...80...90...100 - done."). GDAL's
// own GDALTermProgress prints to standard output, which here carries the
// binary height field, so this one takes its stream.
#pragma once

#include <cstdio>

namespace hfimport {

struct TermProgress {
  std::FILE* stream = nullptr;  // nullptr: silent
  int last_tick = -1;           // 40 ticks from 0 to 100 %
};

// Shows `fraction` (0 to 1) done; nothing when the stream is null or no new
// tick is reached. At 1 the line ends with " - done.".
void show_progress(TermProgress& progress, double fraction);

// Ends a progress line that stopped short, so that a message that follows
// starts on a line of its own.
void end_progress_line(TermProgress& progress);

}  // namespace hfimport
