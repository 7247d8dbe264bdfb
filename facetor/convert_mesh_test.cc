// Conversions of small meshes held in temporary streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "facetor.h"
#include "test_support.h"

namespace facetor {
namespace {

// Builds the inputs of one conversion from text. A normal or colour text given as nullopt leaves
// that file absent, and the conversion then runs without normals or without colours.
MeshFiles files_holding(const std::string& geom, const std::optional<std::string>& vnorm,
                        const std::optional<std::string>& ipcol) {
  MeshFiles files;
  files.geometry = input_from_text(geom);
  if (vnorm) files.normals = input_from_text(*vnorm);
  if (ipcol) files.colours = input_from_text(*ipcol);
  return files;
}

// Runs convert_mesh on the three texts with its output and error streams captured. Each test can
// then compare r.out and r.err as whole strings and check r.status.
RunResult convert(const std::string& geom, const std::optional<std::string>& vnorm,
                  const std::optional<std::string>& ipcol, bool reverse_order) {
  return run_capturing([&](std::FILE* out, std::FILE* err) {
    return convert_mesh(files_holding(geom, vnorm, ipcol), reverse_order, out, err);
  });
}

// A conversion whose standard output is a full disk.
RunResult convert_to_full_disk(const std::string& geom, const std::optional<std::string>& vnorm) {
  // Every write to /dev/full fails with "No space left on device", so the conversion meets a write
  // failure however little it writes. If the device cannot be opened, the status of -1 makes the
  // caller's status checks fail rather than pass unnoticed.
  StreamHandle full = open_stream("/dev/full", "w");
  if (!full) return RunResult{"", "cannot open /dev/full", -1};
  return run_capturing([&](std::FILE*, std::FILE* err) {
    return convert_mesh(files_holding(geom, vnorm, std::nullopt), false, full.get(), err);
  });
}

// Header "4 2 5": four points, two polygons, then an edge count. Next come the points, one per
// line, and then each polygon as a corner count followed by 1-based point indices. kTwoColours
// holds two colours and gives polygon 1 colour 1 and polygon 2 colour 2. kSurfaces is one surface
// statement per colour, numbered from 0, written before any polygon.
const std::string kSquareGeom = "4 2 5\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 1 2 3\n4 1 2 3 4\n";
const std::string kTwoColours = "2 2\n1 0 0\n0 0 1\n1\n2\n";
const std::string kSurfaces =
    "surface poly_surf0 0 0 0  1.000000 0.000000 0.000000  0 0 0 0 0 0 0\n"
    "surface poly_surf1 0 0 0  0.000000 0.000000 1.000000  0 0 0 0 0 0 0\n";

// Three corners give a triangle statement and any other count a poly statement. Polygon 1 takes
// colour 1 and so names poly_surf0. The first point shares the statement's line; each later point
// gets a line of its own.
TEST(ConvertMesh, SquareWithColoursInFileOrder) {
  RunResult r = convert(kSquareGeom, std::nullopt, kTwoColours, false);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kSurfaces +
                       "triangle poly_surf0 0.000000 0.000000 0.000000\n"
                       "1.000000 0.000000 0.000000\n"
                       "1.000000 1.000000 0.000000\n"
                       "poly poly_surf1 0.000000 0.000000 0.000000\n"
                       "1.000000 0.000000 0.000000\n"
                       "1.000000 1.000000 0.000000\n"
                       "0.000000 1.000000 0.000000\n");
}

// Reversed mode writes corners last to first, so the triangle 1 2 3 comes out as points 3, 2, 1,
// that is (1,1,0), (1,0,0), (0,0,0).
TEST(ConvertMesh, SquareWithColoursReversed) {
  RunResult r = convert(kSquareGeom, std::nullopt, kTwoColours, true);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kSurfaces +
                       "triangle poly_surf0 1.000000 1.000000 0.000000\n"
                       "1.000000 0.000000 0.000000\n"
                       "0.000000 0.000000 0.000000\n"
                       "poly poly_surf1 0.000000 1.000000 0.000000\n"
                       "1.000000 1.000000 0.000000\n"
                       "1.000000 0.000000 0.000000\n"
                       "0.000000 0.000000 0.000000\n");
}

// With no colour file, no surface lines are written and every polygon names the single surface
// poly_surf.
TEST(ConvertMesh, WithoutColourFileEveryPolygonNamesPlainSurface) {
  RunResult r = convert(kSquareGeom, std::nullopt, std::nullopt, false);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "triangle poly_surf 0.000000 0.000000 0.000000\n"
            "1.000000 0.000000 0.000000\n"
            "1.000000 1.000000 0.000000\n"
            "poly poly_surf 0.000000 0.000000 0.000000\n"
            "1.000000 0.000000 0.000000\n"
            "1.000000 1.000000 0.000000\n"
            "0.000000 1.000000 0.000000\n");
}

// One triangle on corners 1 2 3. kTriangleVnorm has the same layout: three normals, then one
// polygon naming normals 1, 2 and 3 for its corners.
const std::string kTriangleGeom = "3 1 3\n0 0 0\n2 0 0\n0 2 0\n3 1 2 3\n";
// Normal 2 is zero: negating it must not give "-0.000000".
const std::string kTriangleVnorm = "3 1 3\n0.6 0.8 0.5\n0 0 0\n0 0 1\n3 1 2 3\n";

// In file order each normal is negated: (0.6,0.8,0.5) becomes -0.6 -0.8 -0.5 and (0,0,1) becomes 0
// 0 -1, while the zero normal stays 0.000000. Reversed, corners and normals both run 3, 2, 1 and
// the normals are written as stored.
TEST(ConvertMesh, NormalsAreNegatedInFileOrderAndKeptWhenReversed) {
  struct Case {
    bool reverse_order;
    const char* out;
  } cases[] = {
      {false,
       "triangle poly_surf 0.000000 0.000000 0.000000 -0.600000 -0.800000 -0.500000\n"
       "2.000000 0.000000 0.000000 0.000000 0.000000 0.000000\n"
       "0.000000 2.000000 0.000000 0.000000 0.000000 -1.000000\n"},
      {true,
       "triangle poly_surf 0.000000 2.000000 0.000000 0.000000 0.000000 1.000000\n"
       "2.000000 0.000000 0.000000 0.000000 0.000000 0.000000\n"
       "0.000000 0.000000 0.000000 0.600000 0.800000 0.500000\n"},
  };
  for (const Case& c : cases) {
    RunResult r = convert(kTriangleGeom, kTriangleVnorm, std::nullopt, c.reverse_order);
    EXPECT_EQ(r.status, 0) << c.reverse_order;
    EXPECT_EQ(r.out, c.out) << c.reverse_order;
  }
}

// -1e-9 and -4e-7 round to zero at six decimals and would print as "-0.000000" under a plain "%f".
// The -0 in the point must print as plain zero too, and so must the one normal, which all three
// corners use: after negating it reads -1e-20, 1e-7 and -0.
TEST(ConvertMesh, TinyNegativeValuesAreWrittenAsPlainZero) {
  RunResult r = convert("3 1 3\n-1e-9 -0 -4e-7\n0 0 0\n0 0 0\n3 1 2 3\n",
                        "1 1 3\n1e-20 -0.0000001 0\n3 1 1 1\n", std::nullopt, false);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("-0.000000"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            "triangle poly_surf 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000");
}

// A normal-file polygon whose corner count is not 3 ends the run with status 10 and "N-sided
// poly!". This holds even for 0 and -2, which the geometry file reports as below 1 with status 1.
// The first polygon, a triangle in both files, is written in full with its white surface; nothing
// of the second is written.
TEST(ConvertMesh, NormalFileCornerCountOtherThanThreeStopsAfterEarlierPolygons) {
  const std::string geom = "4 2 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 1 2 3\n4 1 2 3 4\n";
  struct Case {
    const char* second_polygon;
    const char* message;
  } cases[] = {
      {"4 1 1 1 1", "4-sided poly!\n"}, {"0", "0-sided poly!\n"}, {"-2", "-2-sided poly!\n"}};
  for (const Case& c : cases) {
    // Header "1 2 0": one normal and two polygons. The first polygon is a triangle naming normal 1
    // three times; the second is the case's text.
    std::string vnorm = std::string("1 2 0\n0 0 1\n3 1 1 1\n") + c.second_polygon + "\n";
    // One white colour, used by both polygons.
    RunResult r = convert(geom, vnorm, "1 2\n1 1 1\n1 1\n", false);
    EXPECT_EQ(r.status, 10);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out,
              "surface poly_surf0 0 0 0  1.000000 1.000000 1.000000  0 0 0 0 0 0 0\n"
              "triangle poly_surf0 0.000000 0.000000 0.000000 0.000000 0.000000 -1.000000\n"
              "1.000000 0.000000 0.000000 0.000000 0.000000 -1.000000\n"
              "1.000000 1.000000 0.000000 0.000000 0.000000 -1.000000\n");
  }
}

// Files are read in the order geometry, normals, colours, and each header sets the count in turn.
// So the last file present decides how many polygons are read. With colours alone the count is 1;
// with normals alone it is 2; with normals saying 2 and colours saying 1 it is 1; with normals
// saying 1 and colours saying 2 it is 2. If the geometry's 9 governed, reading polygon 3 would hit
// end of file and give status 1.
TEST(ConvertMesh, LastHeaderReadGovernsThePolygonCount) {
  // The geometry header announces 9 polygons; the file holds 2.
  const std::string geom = "3 9 0\n0 0 0\n1 0 0\n0 1 0\n3 1 2 3\n3 3 2 1\n";
  struct Case {
    std::optional<std::string> vnorm, ipcol;
    std::size_t triangles;
  } cases[] = {
      {std::nullopt, "1 1\n0.5 0.5 0.5\n1\n", 1},             // colour file: 1
      {"1 2 0\n0 0 1\n3 1 1 1\n3 1 1 1\n", std::nullopt, 2},  // normal file: 2
      {"1 2 0\n0 0 1\n3 1 1 1\n3 1 1 1\n", "1 1\n1 1 1\n1\n", 1},
      {"1 1 0\n0 0 1\n3 1 1 1\n3 1 1 1\n", "1 2\n1 1 1\n1 1\n", 2},
  };
  for (const Case& c : cases) {
    RunResult r = convert(geom, c.vnorm, c.ipcol, false);
    EXPECT_EQ(r.status, 0) << r.err;
    // Counts each occurrence of "triangle ". Every polygon here is a triangle, so this is the
    // number of polygons written.
    std::size_t triangles = 0;
    for (std::size_t at = 0; (at = r.out.find("triangle ", at)) != std::string::npos; ++at)
      ++triangles;
    EXPECT_EQ(triangles, c.triangles);
  }
}

// The surfaces depend only on the colour table, so they are written even when no polygon is.
TEST(ConvertMesh, ZeroPolygonsStillWritesSurfaces) {
  // The colour file's count of 0 governs: the listed triangle is not read.
  RunResult r =
      convert("3 5 0\n0 0 0\n1 0 0\n0 1 0\n3 1 2 3\n", std::nullopt, "2 0\n1 0 0\n0 0 1\n", false);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kSurfaces);
}

// Two points and two polygons: one with a single corner at point 2, then one with corners 1 and 2.
// Corner counts under 3 are accepted and written as poly. Reversed, the second polygon comes out
// as point 2 then point 1.
TEST(ConvertMesh, PolygonsOfOneAndTwoCornersArePolys) {
  RunResult r = convert("2 2 0\n1 2 3\n4 5 6\n1 2\n2 1 2\n", std::nullopt, std::nullopt, true);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "poly poly_surf 4.000000 5.000000 6.000000\n"
            "poly poly_surf 4.000000 5.000000 6.000000\n"
            "1.000000 2.000000 3.000000\n");
}

// One polygon of a million corners cycling through points 1 to 4, with no line end after the last
// index. Reversed, the output runs k from corners-1 down to 0, so the first line written is for
// corner 999999, which is point 4.
TEST(ConvertMesh, MillionCornerPolygonReversed) {
  const int corners = 1000000;
  std::string geom = "4 1 0\n1 0 0\n2 0 0\n3 0 0\n4 0 0\n" + std::to_string(corners);
  for (int k = 0; k < corners; ++k)
    geom += k % 4 == 0 ? " 1" : k % 4 == 1 ? " 2" : k % 4 == 2 ? " 3" : " 4";
  RunResult r = convert(geom, std::nullopt, std::nullopt, true);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string lines[] = {"1.000000 0.000000 0.000000\n", "2.000000 0.000000 0.000000\n",
                               "3.000000 0.000000 0.000000\n", "4.000000 0.000000 0.000000\n"};
  const std::string head = "poly poly_surf ";
  // 15 characters of head plus 1000000 × 27 for the corner lines. The exact size shows that no
  // other line was written.
  ASSERT_EQ(r.out.size(), head.size() + corners * lines[0].size());
  ASSERT_EQ(r.out.compare(0, head.size(), head), 0);
  std::size_t at = head.size();
  for (int k = corners - 1; k >= 0; --k, at += lines[0].size())
    ASSERT_EQ(r.out.compare(at, lines[0].size(), lines[k % 4]), 0) << "corner " << k;
}

TEST(ConvertMesh, LongPolygonInFileOrder) {
  // 20 corners, more than are read ahead at a time.
  std::string geom = "4 1 0\n1 0 0\n2 0 0\n3 0 0\n4 0 0\n20";
  // The first corner line follows "poly poly_surf " directly.
  std::string expected = "poly poly_surf ";
  for (int k = 0; k < 20; ++k) {
    const char digit[] = {static_cast<char>('1' + k % 4), '\0'};
    geom.append(" ").append(digit);
    expected.append(digit).append(".000000 0.000000 0.000000\n");
  }
  RunResult r = convert(geom, std::nullopt, std::nullopt, false);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected);
}

TEST(ConvertMesh, LargePolygonWithABadIndexIsNotStarted) {
  // Corner 11 names point 9 of 4: nothing of the polygon is written.
  std::string geom = "4 2 0\n1 0 0\n2 0 0\n3 0 0\n4 0 0\n1 2\n20 1 2 3 4 1 2 3 4 1 2 9";
  // The first polygon, a single corner at point 2, is written before the second fails. The message
  // counts polygons from 1 and names the allowed range 1..4.
  RunResult r = convert(geom, std::nullopt, std::nullopt, false);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "facetor: geometry file: polygon 2 vertex index: 9 is outside 1..4\n");
  EXPECT_EQ(r.out, "poly poly_surf 2.000000 0.000000 0.000000\n");
}

// Polygons are read a few ahead of writing; whichever polygon fails to
// read, the output must be every polygon before it, complete, and nothing
// of the failing one.
TEST(ConvertMesh, FailureAtAnyPolygonKeepsEverythingBeforeIt) {
  // Sizes mix triangles with polys of 1 to 9 corners, so the failure lands after runs of polygons
  // of every kind.
  const int sizes[] = {3, 1, 4, 2, 3, 5, 3, 9, 3, 3, 4, 3, 3, 3};
  const int polygons = static_cast<int>(std::size(sizes));
  // Built by appending: operator+ chains of strings trip g++ 12's -Wrestrict.
  auto corner_line = [](int point) {
    return std::to_string(point).append(".000000 0.000000 0.000000\n");
  };
  // Point k (1..9) lies at (k, 0, 0); corner c of polygon p names point (p + c) % 9 + 1.
  auto point_of = [](int polygon, int corner) { return (polygon + corner) % 9 + 1; };
  // Expected text of one polygon: its statement head, then one line per corner, taken last to
  // first when reversed.
  auto polygon_text = [&](int polygon, bool reverse_order) {
    std::string text = sizes[polygon] == 3 ? "triangle poly_surf " : "poly poly_surf ";
    for (int k = 0; k < sizes[polygon]; ++k) {
      int corner = reverse_order ? sizes[polygon] - 1 - k : k;
      text += corner_line(point_of(polygon, corner));
    }
    return text;
  };
  std::string points;
  // Point k lies at (k, 0, 0), so each corner line shows its point index as x.
  for (int k = 1; k <= 9; ++k) points.append(std::to_string(k)).append(" 0 0\n");
  for (bool reverse_order : {false, true}) {
    for (int failing = 0; failing < polygons; ++failing) {
      // corner -1: a bad corner count; otherwise a bad index at that corner.
      for (int bad_corner = -1; bad_corner < sizes[failing]; ++bad_corner) {
        // The header counts all 14 polygons even though the text ends at the failing one, so the
        // error is met before the text runs out.
        std::string geom = "9 ";
        geom.append(std::to_string(polygons)).append(" 0\n").append(points);
        std::string expected;
        for (int p = 0; p < failing; ++p) {
          geom += std::to_string(sizes[p]);
          for (int c = 0; c < sizes[p]; ++c)
            geom.append(" ").append(std::to_string(point_of(p, c)));
          geom += "\n";
          expected += polygon_text(p, reverse_order);
        }
        std::string err;
        if (bad_corner < 0) {
          // A corner count of 0 fails before any index of that polygon is read.
          geom += "0\n";
          err.append("facetor: geometry file: polygon ")
              .append(std::to_string(failing + 1))
              .append(" corner count: 0 is below 1\n");
        } else {
          geom += std::to_string(sizes[failing]);
          for (int c = 0; c < bad_corner; ++c)
            geom.append(" ").append(std::to_string(point_of(failing, c)));
          // bad_corner valid indices come first, then 10, which is past the 9 points. bad_corner 0
          // puts the bad index first; sizes[failing]-1 puts it last.
          geom += " 10\n";
          err.append("facetor: geometry file: polygon ")
              .append(std::to_string(failing + 1))
              .append(" vertex index: 10 is outside 1..9\n");
        }
        RunResult r = convert(geom, std::nullopt, std::nullopt, reverse_order);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, err);
        EXPECT_EQ(r.out, expected) << "polygon " << failing << " corner " << bad_corner
                                   << (reverse_order ? " reversed" : "");
      }
    }
  }
}

// Damaged copies of a valid mesh: every run ends with status 0, 1 or 10,
// with a message exactly when the status is not 0. Under the sanitizers
// this also shows that no table is touched out of bounds.
TEST(ConvertMesh, DamagedMeshesEndCleanly) {
  const std::string geom = "4 2 5\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 1 2 3\n4 1 2 3 4\n";
  const std::string vnorm = "2 2 0\n0 0 1\n0 1 0\n3 1 2 1\n3 2 2 1\n";
  const std::string ipcol = "2 2\n1 0 0\n0 0 1\n1\n2\n";
  const std::string damage = "0123456789-+.eExn \n";
  // A fixed seed makes the 3000 damaged meshes the same on every run, so any failure can be
  // reproduced.
  std::mt19937 random(29);
  auto damaged = [&](std::string text) {
    // One to three edits, each an insert, erase or overwrite. The position may equal the text's
    // size: an insert there appends, while erase and overwrite do nothing.
    for (int k = 0, edits = static_cast<int>(random() % 3) + 1; k < edits; ++k) {
      std::size_t at = random() % (text.size() + 1);
      switch (random() % 3) {
        case 0: text.insert(at, 1, damage[random() % damage.size()]); break;
        case 1:
          if (at < text.size()) text.erase(at, 1);
          break;
        default:
          if (at < text.size()) text[at] = damage[random() % damage.size()];
      }
    }
    return text;
  };
  // Sized 11 so that statuses 0, 1 and 10 can index it. The assertion before each increment ends
  // the test on any other status.
  int ended[11] = {};
  for (int k = 0; k < 3000; ++k) {
    std::optional<std::string> normals, colours;
    // Normals on odd runs, colours on two runs of every three, reversed order every fifth run. All
    // four mixes of files occur, each in both modes.
    if (k % 2 == 1) normals = damaged(vnorm);
    if (k % 3 != 0) colours = damaged(ipcol);
    RunResult r = convert(damaged(geom), normals, colours, k % 5 == 0);
    ASSERT_TRUE(r.status == 0 || r.status == 1 || r.status == 10) << r.status;
    EXPECT_EQ(r.err.empty(), r.status == 0) << r.err;
    ++ended[r.status];
  }
  // The damage is mild enough that all three endings occur.
  EXPECT_GT(ended[0], 0);
  EXPECT_GT(ended[1], 0);
  EXPECT_GT(ended[10], 0);
}

TEST(ConvertMesh, NumbersAreFreeForm) {
  // Any whitespace separates, and the last number needs no line end; "%f"
  // stops where a number cannot go on, so "1.5.25" is two numbers and "2e"
  // is 2; it reads hexadecimal forms, and -0 is written as 0.
  RunResult r = convert("3\t1\r\n0\f0 0 0 1.5.25 -0 0x1.8p1 2e 1E1\r\n3 1\n2\n3", std::nullopt,
                        std::nullopt, false);
  // Header "3\t1\r\n0": three points, one polygon, and an edge count of 0 after a form feed. The
  // second point reads 1.5 .25 -0 and the third reads 0x1.8p1 (3), 2e (2) and 1E1 (10).
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "triangle poly_surf 0.000000 0.000000 0.000000\n"
            "1.500000 0.250000 0.000000\n"
            "3.000000 2.000000 10.000000\n");
}

// Input that breaks the layout: a message naming file and item, status 1,
// and what was written before stays written.
TEST(ConvertMesh, BrokenLayoutsAreReported) {
  // Three points and one polygon, shared by the cases that break a later part of the mesh.
  const std::string one_triangle_points = "3 1 0\n0 0 0\n1 0 0\n0 1 0\n";
  struct Case {
    const char* what;
    std::string geom;
    std::optional<std::string> vnorm, ipcol;
    bool reverse_order;
    const char* err;
    const char* out;
  } cases[] = {
      {"empty geometry", "", std::nullopt, std::nullopt, false,
       "facetor: geometry file: vertex count: end of file\n", ""},
      {"negative vertex count", "-1 0 0", std::nullopt, std::nullopt, false,
       "facetor: geometry file: vertex count: -1 is negative\n", ""},
      {"vertex count beyond 32 bits", "4294967297 0 0", std::nullopt, std::nullopt, false,
       "facetor: geometry file: vertex count: number out of range\n", ""},
      {"huge vertex count, short file", "2000000000 1 0\n1 2 3\n", std::nullopt, std::nullopt,
       false, "facetor: geometry file: point 2: end of file\n", ""},
      {"letter in a point", "3 1 0\n0 0 0\n1 x 0\n", std::nullopt, std::nullopt, false,
       "facetor: geometry file: point 2: not a number\n", ""},
      {"edge count missing", "3 1", std::nullopt, std::nullopt, false,
       "facetor: geometry file: edge count: end of file\n", ""},
      {"negative polygon count", "0 -1 0", std::nullopt, std::nullopt, false,
       "facetor: geometry file: polygon count: -1 is negative\n", ""},
      {"negative polygon count in colour file", "0 1 0", std::nullopt, "0 -3", false,
       "facetor: colour file: polygon count: -3 is negative\n", ""},
      {"colour indices missing", one_triangle_points + "3 1 2 3\n", std::nullopt, "0 2", false,
       "facetor: colour file: polygon 1 colour index: end of file\n", ""},
      {"fewer polygons than counted", "3 2 0\n0 0 0\n1 0 0\n0 1 0\n1 1\n", std::nullopt,
       std::nullopt, false, "facetor: geometry file: polygon 2 corner count: end of file\n",
       "poly poly_surf 0.000000 0.000000 0.000000\n"},
      {"zero corners", one_triangle_points + "0\n", std::nullopt, std::nullopt, false,
       "facetor: geometry file: polygon 1 corner count: 0 is below 1\n", ""},
      {"negative corners", one_triangle_points + "-4\n", std::nullopt, std::nullopt, true,
       "facetor: geometry file: polygon 1 corner count: -4 is below 1\n", ""},
      {"vertex index 0", one_triangle_points + "3 0 1 2\n", std::nullopt, std::nullopt, false,
       "facetor: geometry file: polygon 1 vertex index: 0 is outside 1..3\n", ""},
      {"vertex index past the table", one_triangle_points + "3 1 2 4\n", std::nullopt, std::nullopt,
       false, "facetor: geometry file: polygon 1 vertex index: 4 is outside 1..3\n", ""},
      {"vertex index past the table, reversed", one_triangle_points + "3 1 2 4\n", std::nullopt,
       std::nullopt, true, "facetor: geometry file: polygon 1 vertex index: 4 is outside 1..3\n",
       ""},
      {"corner indices missing", one_triangle_points + "3 1 2", std::nullopt, std::nullopt, true,
       "facetor: geometry file: polygon 1 vertex index: end of file\n", ""},
      {"normal index past the table", one_triangle_points + "3 1 2 3\n", "1 1 0\n0 0 1\n3 1 2 1\n",
       std::nullopt, true, "facetor: normal file: polygon 1 normal index: 2 is outside 1..1\n", ""},
      {"short normal table", one_triangle_points + "3 1 2 3\n", "2 1 0\n0 0 1\n0 0", std::nullopt,
       false, "facetor: normal file: normal 2: end of file\n", ""},
      {"normal corner count not a number", one_triangle_points + "3 1 2 3\n", "1 1 0\n0 0 1\nx",
       std::nullopt, false, "facetor: normal file: polygon 1 corner count: not a number\n", ""},
      {"colour index 0", one_triangle_points + "3 1 2 3\n", std::nullopt, "1 1\n1 1 1\n0\n", false,
       "facetor: colour file: polygon 1 colour index: 0 is outside 1..1\n", ""},
      {"colour index past the colours", one_triangle_points + "3 1 2 3\n", std::nullopt,
       "1 2\n1 1 1\n1 2\n", false,
       "facetor: colour file: polygon 2 colour index: 2 is outside 1..1\n", ""},
      {"short colour table", one_triangle_points, std::nullopt, "2 1\n1 1 1\n", false,
       "facetor: colour file: colour 2: end of file\n", ""},
  };
  // Every case expects status 1 and an exact message naming the file and the item. Out holds only
  // polygons completed before the failure: in "fewer polygons than counted", the one-corner first
  // polygon stays written. With a vertex count of two billion, the error still comes at point 2,
  // the first point the text lacks.
  for (const Case& c : cases) {
    RunResult r = convert(c.geom, c.vnorm, c.ipcol, c.reverse_order);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
  }
}

TEST(ConvertMesh, WriteFailureIsReportedOnce) {
  // Enough polygons to fill several output blocks before the end, and a
  // mesh whose output fails only at the final flush.
  std::string geom = "3 20000 0\n0 0 0\n1 0 0\n0 1 0\n";
  // Twenty thousand triangles of three corner lines each produce output that fills several blocks
  // before the end.
  for (int k = 0; k < 20000; ++k) geom += "3 1 2 3\n";
  for (const std::string& mesh : {geom, kTriangleGeom}) {
    RunResult r = convert_to_full_disk(mesh, std::nullopt);
    EXPECT_EQ(r.status, 1);
    // The same single message appears whether the write fails on a block written during the run or
    // only at the final flush.
    EXPECT_EQ(r.err, "facetor: write: No space left on device\n");
  }
}

TEST(ConvertMesh, FirstFailureKeepsItsStatusWhenTheWriteFailsToo) {
  // The 4-sided polygon stops the run; the triangle before it cannot be
  // written either. Both are reported, the first one's status stands.
  const std::string geom = "3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 1 2 3\n4 1 2 3 1\n";
  const std::string vnorm = "1 2 0\n0 0 1\n3 1 1 1\n4 1 1 1 1\n";
  RunResult r = convert_to_full_disk(geom, vnorm);
  // Status 10 belongs to the normal file's 4-sided polygon. The write failure met while finishing
  // adds its message after it rather than replacing the status.
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(r.err, "4-sided poly!\nfacetor: write: No space left on device\n");
}

}  // namespace
}  // namespace facetor
