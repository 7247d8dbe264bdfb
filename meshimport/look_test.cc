// The parts of a model's look that the golden cases show only in passing:
// the palette cut, image sampling at the edges, what a file's header tells,
// and polygons larger than the library's own checks allow.
#include <assimp/material.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "meshimport.h"
#include "palette.h"
#include "source_hints.h"
#include "surfaces.h"
#include "test_support.h"
#include "textures.h"

namespace meshimport {
namespace {

// Two colours with a limit of two keep one entry each, in input order, whatever their weights.
TEST(Palette, FewColoursStayAsTheyAre) {
  std::vector<Vec3f> colours{{1, 0, 0}, {0, 1, 0}};
  Palette palette = choose_palette(colours, {5, 1}, 2);
  ASSERT_EQ(palette.colours.size(), 2u);
  EXPECT_EQ(palette.entry, (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(palette.colours[1].y, 1);
}

TEST(Palette, ManyColoursAreCutToTheLimitAndEachMapsToItsNearGroup) {
  // Two clusters of greys, dark and light, many shades each.
  std::vector<Vec3f> colours;
  // Dark shades run from 0 to 0.0098 and light ones from 0.9 to 0.9098, so a two-entry cut must
  // land within 0.01 of every colour in its cluster.
  for (int i = 0; i < 50; ++i) {
    float dark = 0.01f * i / 50, light = 0.9f + 0.01f * i / 50;
    colours.push_back({dark, dark, dark});
    colours.push_back({light, light, light});
  }
  std::vector<std::uint64_t> weights(colours.size(), 1);
  Palette palette = choose_palette(colours, weights, 2);
  ASSERT_EQ(palette.colours.size(), 2u);
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const Vec3f& chosen = palette.colours[static_cast<std::size_t>(palette.entry[i])];
    EXPECT_NEAR(chosen.x, colours[i].x, 0.01) << i;
  }
  // The same colours, numbered into at most 7 surfaces, stay within that limit, and the first
  // colour seen gets surface 0.
  Surfaces surfaces = number_surfaces(ColourTable{colours, weights, {}}, 7);
  EXPECT_LE(surfaces.colours.size(), 7u);
  EXPECT_EQ(surfaces.of_colour[0], 0);  // numbered by first use
}

TEST(Palette, TheHeavierColourPullsTheMean) {
  std::vector<Vec3f> colours{{0, 0, 0}, {1, 1, 1}, {0.1f, 0.1f, 0.1f}};
  Palette palette = choose_palette(colours, {1, 1, 3}, 2);
  ASSERT_EQ(palette.colours.size(), 2u);
  const Vec3f& dark = palette.colours[static_cast<std::size_t>(palette.entry[0])];
  // The dark group is {0 with weight 1, 0.1 with weight 3}, so its mean is (0·1 + 0.1·3) / 4 =
  // 0.075.
  EXPECT_NEAR(dark.x, 0.075, 1e-6);
  EXPECT_EQ(palette.entry[0], palette.entry[2]);
}

TEST(Surfaces, ColoursAreClampedChannelByChannel) {
  int clamped = 0;
  // -0.5 becomes 0, 2 becomes 1 and NaN becomes 0, and each adds one to clamped, giving 3.
  Vec3f c = clamp_colour(Vec3f{-0.5f, 2.0f, std::nanf("")}, clamped);
  EXPECT_EQ(clamped, 3);
  EXPECT_EQ(c.x, 0);
  EXPECT_EQ(c.y, 1);
  EXPECT_EQ(c.z, 0);  // NaN becomes 0
  clamped = 0;
  clamp_colour(Vec3f{0, 0.5f, 1}, clamped);
  EXPECT_EQ(clamped, 0);
}

// Two texels side by side: black, white.
Image black_white() { return Image{2, 1, {0, 0, 0, 255, 255, 255}}; }

// Texel centres sit at u = 0.25 (black) and u = 0.75 (white), so u = 0.5 is halfway. Under wrap, u
// = 0 blends the last texel with the first, 1.25 wraps to 0.25 and -0.25 wraps to 0.75. Under
// mirror, 1.25 reflects to 0.75 and 1.75 reflects to 0.25.
TEST(Textures, SamplesBlendBetweenTexelCentresAndWrapAtTheEdges) {
  Image image = black_white();
  struct Case {
    float u;
    int mode;
    float expected;
  } cases[] = {
      {0.25f, aiTextureMapMode_Wrap, 0},          {0.75f, aiTextureMapMode_Wrap, 1},
      {0.5f, aiTextureMapMode_Wrap, 0.5f},        {1.25f, aiTextureMapMode_Wrap, 0},
      {-0.25f, aiTextureMapMode_Wrap, 1},         {0, aiTextureMapMode_Wrap, 0.5f},
      {1.25f, aiTextureMapMode_Clamp, 1},         {-3, aiTextureMapMode_Clamp, 0},
      {1.25f, aiTextureMapMode_Mirror, 1},        {1.75f, aiTextureMapMode_Mirror, 0},
      {1.5f, aiTextureMapMode_Decal, 1},          {1e30f, aiTextureMapMode_Wrap, 0},
      {std::nanf(""), aiTextureMapMode_Clamp, 0},
  };
  for (const Case& c : cases) {
    // v stays at 0.5, the middle of the single row, so only u and its mode change the result.
    Vec3f colour = sample_image(image, c.u, 0.5f, c.mode, aiTextureMapMode_Wrap);
    EXPECT_NEAR(colour.x, c.expected, 1e-6) << c.u << " mode " << c.mode;
  }
}

TEST(Textures, RowsRunDownwardsWhileVRunsUpwards) {
  Image image{1, 2, {255, 0, 0, 0, 0, 255}};  // red above blue
  // v = 0.75 falls in the upper half, which is row 0 (red); v = 0.25 falls in row 1 (blue).
  EXPECT_EQ(sample_image(image, 0.5f, 0.75f, aiTextureMapMode_Clamp, aiTextureMapMode_Clamp).x, 1);
  EXPECT_EQ(sample_image(image, 0.5f, 0.25f, aiTextureMapMode_Clamp, aiTextureMapMode_Clamp).z, 1);
}

TEST(SourceHints, HeadersTellOffAndColoursPerFace) {
  struct Case {
    const char* text;
    bool off, face_colours;
  } cases[] = {
      {"ply\nformat ascii 1.0\nelement vertex 0\nproperty float red\nelement face 0\n"
       "property list uchar int vertex_indices\nend_header\n",
       false, false},
      {"ply\nformat ascii 1.0\nelement face 0\nproperty list uchar int vertex_indices\n"
       "property uchar red\nend_header\n",
       false, true},
      {"OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", true, false},
      {"OFF 3 1 0\n# comment\n0 0 0\n\n1 0 0\n0 1 0\n3 0 1 2 255 0 0\n", true, true},
      {"COFF\n3 1 0\n0 0 0 1 0 0 1\n1 0 0 1 0 0 1\n0 1 0 1 0 0 1\n3 0 1 2\n", true, false},
      {"v 0 0 0\n", false, false},
      {"OFF\n5 1 0\n0 0 0\n", true, false},  // cut short
  };
  // A PLY colour declared on the vertex element does not count as per face, while one on the face
  // element does. Extra numbers after an OFF face's indices count as face colours, whereas COFF's
  // per-vertex colours do not. A truncated OFF is still recognised as OFF.
  for (const Case& c : cases) {
    std::string text = c.text;
    SceneSource source = describe_bytes(text.data(), text.size(), "m");
    EXPECT_EQ(source.off_format, c.off) << c.text;
    EXPECT_EQ(source.unread_face_colours, c.face_colours) << c.text;
  }
}

RunResult run(const std::vector<std::string>& args) {
  return run_capturing(
      [&](std::FILE* out, std::FILE* err) { return run_meshimport(args, out, err); });
}

// The library's own validation refuses more than 32767 corners. (Its OFF
// reader has limits of its own, so the polygon comes as OBJ.)
TEST(Geometry, APolygonOfManyCornersIsWritten) {
  // 40,000 corners is more than the 32,767 the library's own validation accepts.
  constexpr int kCorners = 40000;
  std::string text;
  char line[64];
  for (int k = 0; k < kCorners; ++k) {
    // The corners lie evenly around the unit circle, so no three are collinear and the polygon has
    // area.
    double angle = 6.283185307179586 * k / kCorners;
    std::snprintf(line, sizeof line, "v %.6f %.6f 0\n", std::cos(angle), std::sin(angle));
    text += line;
  }
  text += "f";
  for (int k = 1; k <= kCorners; ++k) {
    std::snprintf(line, sizeof line, " %d", k);
    text += line;
  }
  text += '\n';
  ScratchDirectory folder;
  std::string file = folder.write("circle.obj", text);
  RunResult result = run({file});
  EXPECT_EQ(result.status, 0) << result.err;
  // The poly line comes right after the first line and carries the first corner, at angle 0, which
  // is (1, 0, 0).
  EXPECT_EQ(result.out.find("poly poly_surf0 1.000000 0.000000 0.000000\n"),
            result.out.find('\n') + 1);
  // The surface line, the poly line with its first corner and the 39,999 remaining corner lines
  // make 40,001 lines.
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), kCorners + 1);
}

TEST(Dropped, QuietSilencesTheLinesButNotTheFailure) {
  ScratchDirectory folder;
  // Three collinear vertices give a face with no area. It is dropped, which leaves no polygons, so
  // the run fails with status 1.
  std::string file = folder.write("flat.obj", "v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n");
  std::string prefix = "meshimport: ";
  prefix += file;
  RunResult loud = run({file});
  EXPECT_EQ(loud.status, 1);
  EXPECT_EQ(loud.err, prefix + ": degenerate faces dropped: 1\n" + prefix + ": no polygons\n");
  // --quiet suppresses the count of dropped faces, but the "no polygons" failure is still
  // reported.
  RunResult quiet = run({"--quiet", file});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.err, prefix + ": no polygons\n");
}

// From memory the header is looked at as in a file: OFF colours 0..255.
TEST(SourceHints, BytesInMemoryGiveTheSameHints) {
  std::string text =
      "COFF\n3 1 0\n0 0 0 255 0 0 255\n1 0 0 255 0 0 255\n0 1 0 0 0 255 255\n3 0 1 2\n";
  RunResult result = run_capturing([&](std::FILE* out, std::FILE* err) {
    // "off" is the format hint and "mem" is the name used in messages.
    return convert_memory(text.data(), text.size(), "off", "mem", Options{}, out, err);
  });
  EXPECT_EQ(result.status, 0) << result.err;
  // The corner colours 255 0 0, 255 0 0 and 0 0 255 are read as bytes, giving red, red and blue,
  // and their mean is (2/3, 0, 1/3) = 0.666667 0 0.333333.
  EXPECT_EQ(result.out.substr(0, result.out.find('\n')),
            "surface poly_surf0 0 0 0  0.666667 0.000000 0.333333  0 0 0 0 0 0 0");
}

}  // namespace
}  // namespace meshimport
