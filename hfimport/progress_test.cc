// Progress text: GDAL's tick line, each tick once, silent without a stream.
#include "progress.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace hfimport {

namespace {

TEST(Progress, TicksOnceEachUpToDone) {
  StreamHandle file = temporary_stream();
  TermProgress progress{file.get()};
  for (double fraction : {0.0, 0.0, 0.26, 0.1, 0.5, 0.99, 1.0}) {
    show_progress(progress, fraction);
  }
  EXPECT_EQ(read_stream(file.get()),
            "0...10...20...30...40...50...60...70...80...90...100 - done.\n");
}

TEST(Progress, PartialLineHasNoLineEnd) {
  StreamHandle file = temporary_stream();
  TermProgress progress{file.get()};
  show_progress(progress, 0.29);  // tick 11 of 40
  EXPECT_EQ(read_stream(file.get()), "0...10...20...");
  end_progress_line(progress);  // a message follows on a line of its own
  end_progress_line(progress);
  EXPECT_EQ(read_stream(file.get()), "0...10...20...\n");
}

TEST(Progress, SilentWithoutStream) {
  TermProgress progress;
  show_progress(progress, 1.0);  // must not touch a null stream
  EXPECT_EQ(progress.last_tick, -1);
}

}  // namespace

}  // namespace hfimport
