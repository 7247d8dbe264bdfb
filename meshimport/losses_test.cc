// The loss report: one line per kind that happened, in a fixed order, and
// none under --quiet.
#include "losses.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "library_log.h"
#include "test_support.h"

namespace meshimport {
namespace {

// Sends what report_losses writes for a file named m.obj to a temporary stream and reads it back,
// so each test can compare the whole text at once.
std::string report(const Losses& losses, bool quiet) {
  StreamHandle err = temporary_stream();
  report_losses(losses, "m.obj", quiet, err.get());
  return read_stream(err.get());
}

// A default Losses has every count at zero, and then no line at all is written, not even a
// heading.
TEST(Losses, NothingLostSaysNothing) { EXPECT_EQ(report(Losses{}, false), ""); }

TEST(Losses, OneLinePerKindWithItsCount) {
  Losses losses;
  // Every kind gets a different count, 1 to 8, so a line that shows another field's count, or
  // lines in the wrong order, fail the comparison.
  losses.missing_material_library = 1;
  losses.undefined_material = 2;
  losses.unusable_texture = 3;
  losses.unread_face_colours = 4;
  losses.lines_and_points = 5;
  losses.degenerate_faces = 6;
  losses.non_finite_faces = 7;
  losses.clamped_colours = 8;
  EXPECT_EQ(report(losses, false),
            "meshimport: m.obj: material library not found (default material used): 1\n"
            "meshimport: m.obj: material not defined (default material used): 2\n"
            "meshimport: m.obj: texture not found or not decodable (material colour used): 3\n"
            "meshimport: m.obj: colours per face not read (material colour used): 4\n"
            "meshimport: m.obj: faces skipped (lines or points): 5\n"
            "meshimport: m.obj: degenerate faces dropped: 6\n"
            "meshimport: m.obj: faces with a non-finite corner dropped: 7\n"
            "meshimport: m.obj: colours clamped to 0-1: 8\n");
  // With quiet the same losses give no text.
  EXPECT_EQ(report(losses, true), "");
}

TEST(Losses, OnlyTheKindsThatHappened) {
  Losses losses;
  // The two kinds set are far apart in the fixed order: they must still come in that order, with
  // no line for the zero kinds between them.
  losses.lines_and_points = 12;
  losses.clamped_colours = 1;
  EXPECT_EQ(report(losses, false),
            "meshimport: m.obj: faces skipped (lines or points): 12\n"
            "meshimport: m.obj: colours clamped to 0-1: 1\n");
}

// The library's log lines as its logger hands them over, prefix included.
TEST(Losses, LoggedLinesCountedByKind) {
  Losses losses;
  // The missing .mtl counts as a missing library; the two OBJ lookups and the 3DS one each count
  // as an undefined material; the unrelated line and the null pointer must be passed over without
  // a count or a crash.
  for (const char* line : {"Warn,  T0: OBJ: Unable to locate material file gone.mtl",
                           "Warn,  T0: OBJ: failed to locate material red, creating new material",
                           "Error, T0: 3DS: Unknown material: hull",
                           "Warn,  T0: OBJ: failed to locate material blue, creating new material",
                           "Warn,  T0: something else entirely", static_cast<const char*>(nullptr)})
    count_logged_loss(line, losses);
  EXPECT_EQ(losses.missing_material_library, 1u);
  EXPECT_EQ(losses.undefined_material, 3u);
  // The sum of all other kinds shows that no line was also counted under a kind it does not belong
  // to.
  EXPECT_EQ(losses.unusable_texture + losses.unread_face_colours + losses.lines_and_points +
                losses.degenerate_faces + losses.non_finite_faces + losses.clamped_colours,
            0u);
}

}  // namespace
}  // namespace meshimport
