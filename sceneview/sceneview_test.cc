// sceneview's reading and page writing, run in-process.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "base64.h"
#include "finish.h"
#include "joined.h"
#include "page_assets.h"
#include "page_writer.h"
#include "reader.h"
#include "sceneview.h"
#include "source_lines.h"
#include "test_support.h"

namespace {

// Runs the whole program in-process, with input as its standard input, and returns what it wrote
// to out and err together with its status.
RunResult run_with(const std::vector<std::string>& args, std::string_view input) {
  StreamHandle in = stream_holding(input);
  StreamHandle out = temporary_stream();
  StreamHandle err = temporary_stream();
  int status = run_sceneview(args, in.get(), out.get(), err.get());
  return {read_stream(out.get()), read_stream(err.get()), status};
}

// A scene read from text through the whole reading path.
Scene scene_of(std::string_view text, std::set<std::string> defined = {}) {
  // Reads as standard input ("-") with the given names defined and an empty base folder, then
  // finishes the scene as run does.
  StreamHandle in = stream_holding(text);
  Scene scene;
  LineSource lines(scene.file_names, "-", in.get(), std::move(defined));
  ViewScanner scan(lines, scene);
  read_scene(scan, scene, "");
  finish_scene(scene);
  return scene;
}

// Mean of every stored corner, repeats included; the tests compare it with where a sphere's centre
// should land.
Vec3 centroid(const Batch& batch) {
  Vec3 sum;
  std::size_t n = batch.positions.size() / 3;
  for (std::size_t k = 0; k < n; ++k) {
    sum =
        sum + Vec3{batch.positions[3 * k], batch.positions[3 * k + 1], batch.positions[3 * k + 2]};
  }
  return sum * (1.0 / static_cast<double>(n));
}

std::string file_text(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(Base64, KnownTexts) {
  std::string out;
  // The appends go onto one string: six bytes give eight characters with no padding, "fo" gives
  // Zm8= and "f" gives Zg==, so nothing carries over between calls.
  append_base64(out, reinterpret_cast<const unsigned char*>("foobar"), 6);
  append_base64(out, reinterpret_cast<const unsigned char*>("fo"), 2);
  append_base64(out, reinterpret_cast<const unsigned char*>("f"), 1);
  EXPECT_EQ(out, "Zm9vYmFyZm8=Zg==");
}

// Transforms apply in the order written: the first one first.
TEST(Transforms, AppliedInTheOrderWritten) {
  // A unit sphere at the origin translated by (1,0,0) and then turned 90 degrees about z ends at
  // (0,1,0); in the other order the turn leaves the origin in place and the centre ends at
  // (1,0,0). In the last case (1,1,1) times the rows (0,1,0), (-1,0,0), (0,0,1) sums them to
  // (-1,1,1), and adding (10,20,30) gives (9,21,31).
  struct Case {
    const char* text;
    Vec3 centre;
  } cases[] = {
      {"sphere s 1 0 0 0 translate 1 0 0 rotate 0 0 1 90", {0, 1, 0}},
      {"sphere s 1 0 0 0 rotate 0 0 1 90 translate 1 0 0", {1, 0, 0}},
      {"sphere s 1 1 0 0 scale 2 3 4", {2, 0, 0}},
      {"sphere s 1 1 1 1 transform 0 1 0 -1 0 0 0 0 1 10 20 30", {9, 21, 31}},
  };
  for (const Case& c : cases) {
    Scene scene = scene_of(c.text);
    Vec3 got = centroid(scene.groups[0].batches.at("s"));
    EXPECT_NEAR(got.x, c.centre.x, 1e-4) << c.text;
    EXPECT_NEAR(got.y, c.centre.y, 1e-4) << c.text;
    EXPECT_NEAR(got.z, c.centre.z, 1e-4) << c.text;
  }
}

// The eye point follows its transforms; an instance inside a definition is
// placed through the placement of the definition around it.
TEST(Transforms, EyePointAndNestedInstances) {
  // The eye (0,-10,0) turned 90 degrees about z lands at (10,0,0). Inside b, a's origin moves to
  // (1,0,0); b's turn takes it to (0,1,0) and b's translate to (0,1,5), the translation kept at
  // placements[12..14].
  Scene scene = scene_of(
      "eyep 0 -10 0 rotate 0 0 1 90\n\nname a list\nsphere s 1 0 0 0\nend\n"
      "name b list\nobject a translate 1 0 0\nend\nobject b rotate 0 0 1 90 translate 0 0 5\n");
  EXPECT_NEAR(scene.camera.eye.x, 10, 1e-9);
  EXPECT_NEAR(scene.camera.eye.y, 0, 1e-9);
  const Group& a = scene.groups[scene.group_by_name.at("a")];
  // One placement is a 4x4 matrix of 16 floats.
  ASSERT_EQ(a.placements.size(), 16u);
  EXPECT_NEAR(a.placements[12], 0, 1e-6);
  EXPECT_NEAR(a.placements[13], 1, 1e-6);
  EXPECT_NEAR(a.placements[14], 5, 1e-6);
}

TEST(Reading, CountsWhatTheSceneHolds) {
  const char* text =
      "/* Converted by scenelift */\n#define ENDCAPS\n"
      "surface red \tdiffuse 1 0 0\nsurface black sphere black 1 0 0 0\n"
      "light 1\npoint 0 0 10\n"
      "name leg list\ncylinder red 0.1 0 0 0 0 0 1\n#ifdef ENDCAPS\n"
      "disc red 0.1 0 0 0 0 0 -1\ndisc red 0.1 0 0 1 0 0 1\n#endif\nend\n"
      "object leg translate 1 0 0\n\nobject leg\n\n"
      "/* superq red 1 1 1 1 1 1 1 */\nbox red 0 0 0 1 1 1\n"
      "triangle red 0 0 0 1 0 0 0 1 0\npoly red 0 0 0\n1 0 0\n1 1 0\n0 1 0\n\n";
  Scene scene = scene_of(text);
  // The totals fit 32 segments round: the sphere has 16 rings of 32 pairs, 1024, less 32 skipped
  // at each pole, 960; the cylinder has 64, each disc 32, the box 12 and the four-cornered poly 2.
  // ENDCAPS is defined in the text, so both discs count. The superq inside a comment is counted
  // but adds no triangles, and the leg's 128 are drawn twice.
  EXPECT_EQ(count_lines(scene),
            "sphere 1\ntriangle 1\npoly 1\ncylinder 1\ndisc 2\nbox 1\nsuperq 1\n"
            "triangles " +
                std::to_string(960 + 1 + 2 + 12 + 64 + 64) +
                // the leg's cylinder and caps, placed twice
                "\ntriangles drawn " + std::to_string(960 + 1 + 2 + 12 + 2 * (64 + 64)) +
                "\nsurfaces 2\nlights 1\ndefinitions 1\ninstances 2\n");
  // Both placements of the leg, at their transforms.
  const Group& leg = scene.groups[scene.group_by_name.at("leg")];
  ASSERT_EQ(leg.placements.size(), 32u);
  // The first object leg is translated by 1 in x; the second, with no transform, has 0 there.
  EXPECT_EQ(leg.placements[12], 1.0f);
  EXPECT_EQ(leg.placements[16 + 12], 0.0f);
}

// Flat triangles carry no normals until a curved shape joins their surface.
TEST(Reading, NormalsOnlyWhereShapesAreCurved) {
  // A triangle and a box are both flat, so no normals are stored.
  Scene flat = scene_of("triangle s 0 0 0 1 0 0 0 1 0\nbox s 0 0 0 1 1 1\n");
  EXPECT_TRUE(flat.groups[0].batches.at("s").normals.empty());
  // When the sphere arrives, the earlier triangle gets its face normal, cross((1,0,0),(0,1,0)) =
  // (0,0,1), at each corner.
  Scene mixed = scene_of("triangle s 0 0 0 1 0 0 0 1 0\nsphere s 1 0 0 0\n");
  const Batch& batch = mixed.groups[0].batches.at("s");
  ASSERT_EQ(batch.normals.size(), batch.positions.size());
  EXPECT_EQ(batch.normals[2], 1.0f);  // the triangle's own normal, +z
}

// What is read but not drawn is listed with its place.
TEST(Reading, NotShownWithTheirLines) {
  Scene scene = scene_of(
      "samples 4\nname unused list\nsphere s 1 0 0 0\nend\nobject missing\n"
      "plane s 0 0 1 0 0 0\natmosphere mist 1 1 1 0.5 0.5 0.5 0 3\n");
  // The expected order is the order not_shown holds, not line order.
  std::vector<std::string> notes;
  for (const Note& note : scene.not_shown) {
    notes.push_back(std::to_string(note.where.line) + " " + note.text);
  }
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "1 samples (a rendering option)",
                       "7 mist (a fog that thins with height; the page's fog cannot)",
                       "5 object missing: no definition of that name",
                       "2 definition unused (no object statement places it)",
                       "6 plane whose normal is 0 0 0",
                       "3 surface s is not defined (drawn with the default surface)"}));
}

TEST(Reading, EndCapsFollowTheName) {
  const char* text = "cylinder s 1 0 0 0 0 0 2\n#ifdef ENDCAPS\ndisc s 1 0 0 0 0 0 -2\n#endif\n";
  // count checks that the key is absent, not just zero: with ENDCAPS undefined, no disc was read
  // at all.
  EXPECT_EQ(scene_of(text).primitive_counts.count("disc"), 0u);
  EXPECT_EQ(scene_of(text, {"ENDCAPS"}).primitive_counts["disc"], 1u);
  std::string with_else = "#ifndef ENDCAPS\nsphere s 1 0 0 0\n#else\nbox s 0 0 0 1 1 1\n#endif\n";
  EXPECT_EQ(scene_of(with_else).primitive_counts.count("box"), 0u);
  EXPECT_EQ(scene_of(with_else, {"ENDCAPS"}).primitive_counts.count("sphere"), 0u);
}

TEST(Run, DefineAndUndefineOnTheCommandLine) {
  const char* text = "#ifdef CAPS\nsphere s 1 0 0 0\n#endif\n";
  // Both -D NAME and -DNAME are accepted, and -U after -D leaves the name undefined; the page's
  // count table shows whether the sphere was read.
  RunResult with = run_with({"sceneview", "-D", "CAPS"}, text);
  RunResult without = run_with({"sceneview", "-DCAPS", "-U", "CAPS"}, text);
  ASSERT_EQ(with.status, 0) << with.err;
  ASSERT_EQ(without.status, 0) << without.err;
  EXPECT_NE(with.out.find("<td>sphere</td>"), std::string::npos);
  EXPECT_EQ(without.out.find("<td>sphere</td>"), std::string::npos);
}

TEST(Run, LinesItCannotReadAreNamed) {
  struct Case {
    const char* input;
    const char* message;
  } cases[] = {
      {"sphere s 1 0 0 0\nspher s 1 0 0 0\n",
       "sceneview: stdin, line 2: unknown statement 'spher'\n"},
      {"sphere s 1 0 0\n",
       "sceneview: stdin, line 1: sphere: a number expected, not the end "
       "of the input\n"},
      {"# 40 \"room.old\"\nbox s 1 2 3\n\nlight 1 point 0 0 x\n",
       "sceneview: room.old, line 42: box: a number expected, not 'light'\n"},
      {"name a list\nsphere s 1 0 0 0\n",
       "sceneview: stdin, line 1: the definition of a has "
       "no 'end'\n"},
      {"#ifdef X\nsphere s 1 0 0 0\n",
       "sceneview: stdin, line 1: #ifdef or #ifndef without "
       "its #endif\n"},
      {"#endif\n", "sceneview: stdin, line 1: #endif without #ifdef or #ifndef\n"},
      {"#define N 3\n",
       "sceneview: stdin, line 1: a macro with a value (N) needs the C "
       "preprocessor, which reads a named file only\n"},
      {"/* open\n", "sceneview: stdin, line 1: a comment that is never closed\n"},
  };
  for (const Case& c : cases) {
    // With only the program's name the scene comes from in, placed as "stdin", and nothing goes to
    // out.
    RunResult result = run_with({"sceneview"}, c.input);
    EXPECT_EQ(result.status, 1) << c.input;
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.out, "");
  }
}

TEST(Run, IncludesRelativeToTheIncludingFileAndCycles) {
  ScratchDirectory dir;
  ASSERT_TRUE(dir.ok());
  std::filesystem::create_directory(dir.path() + "/parts");
  // ball.inc names "cube.inc" without parts/, and it is found beside the file that includes it.
  dir.write("parts/ball.inc", "sphere s 1 0 0 0\n#include \"cube.inc\"\n");
  dir.write("parts/cube.inc", "box s 0 0 0 1 1 1\n");
  std::string scene = dir.write("scene.new", "#include \"parts/ball.inc\"\n");
  std::string page = dir.path() + "/page.html";
  RunResult ok = run_with({"sceneview", scene, "-o", page}, "");
  ASSERT_EQ(ok.status, 0) << ok.err;
  std::string html = file_text(page);
  EXPECT_NE(html.find("<td>sphere</td><td class=\"n\">1</td>"), std::string::npos);
  EXPECT_NE(html.find("<td>box</td><td class=\"n\">1</td>"), std::string::npos);

  // cube.inc now includes ball.inc, which includes cube.inc again.
  dir.write("parts/cube.inc", "box s 0 0 0 1 1 1\n#include \"ball.inc\"\n");
  RunResult cycle = run_with({"sceneview", scene, "-o", page}, "");
  EXPECT_EQ(cycle.status, 1);
  EXPECT_EQ(cycle.err, "sceneview: " + dir.path() + "/parts/cube.inc, line 2: \"" + dir.path() +
                           "/parts/ball.inc\" includes itself (an include cycle)\n");
  // The page of the earlier run stands untouched, and no temporary is left.
  EXPECT_EQ(file_text(page), html);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    files += entry.is_regular_file();
  }
  // Only scene.new and page.html: parts is a folder, and no temporary is left.
  EXPECT_EQ(files, 2u);
}

TEST(Run, IncludesNestedTooDeep) {
  ScratchDirectory dir;
  ASSERT_TRUE(dir.ok());
  // Files f0, f1, and so on each include the next, a chain longer than kMaxIncludeDepth; the error
  // names the including file and its line.
  for (int k = 0; k <= kMaxIncludeDepth + 1; ++k) {
    dir.write(joined({"f", std::to_string(k)}),
              joined({"#include \"f", std::to_string(k + 1), "\"\n"}));
  }
  RunResult result = run_with({"sceneview", dir.path() + "/f0"}, "");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("/f64, line 1: #include nested deeper than 64 files"),
            std::string::npos)
      << result.err;
}

TEST(Run, FilesItCannotUse) {
  ScratchDirectory dir;
  ASSERT_TRUE(dir.ok());
  std::string missing = dir.path() + "/missing.scene";
  // A missing scene gives the system's message for its name. An output that is the scene is
  // refused before reading, leaving the scene unchanged. A missing output folder fails with the
  // page's name.
  RunResult none = run_with({"sceneview", missing, "-o", dir.path() + "/page.html"}, "");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "sceneview: " + missing + ": No such file or directory\n");
  std::string scene = dir.write("scene.new", "sphere s 1 0 0 0\n");
  RunResult itself = run_with({"sceneview", scene, "-o", scene}, "");
  EXPECT_EQ(itself.status, 1);
  EXPECT_EQ(itself.err, "sceneview: " + scene + ": is the scene itself; nothing written\n");
  EXPECT_EQ(file_text(scene), "sphere s 1 0 0 0\n");
  RunResult no_folder = run_with({"sceneview", scene, "-o", dir.path() + "/no/page.html"}, "");
  EXPECT_EQ(no_folder.status, 1);
  EXPECT_EQ(no_folder.err,
            "sceneview: " + dir.path() + "/no/page.html: No such file or directory\n");
}

TEST(Run, HelpVersionAndUsage) {
  // rfind(text, 0) == 0 checks that the output starts with text.
  EXPECT_EQ(run_with({"sceneview", "--help"}, "").out.rfind("usage: sceneview", 0), 0u);
  EXPECT_EQ(run_with({"sceneview", "--version"}, "").out.rfind("sceneview ", 0), 0u);
  RunResult bad = run_with({"sceneview", "--wrong"}, "");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err.rfind("sceneview: unknown option --wrong\nusage: sceneview", 0), 0u);
}

TEST(Run, WriteFailureIsReported) {
  StreamHandle in = stream_holding("sphere s 1 0 0 0\n");
  // Writes to /dev/full fail with ENOSPC; the message names no file because the page goes to a
  // stream.
  StreamHandle full = open_stream("/dev/full", "w");
  StreamHandle err = temporary_stream();
  ASSERT_TRUE(full);
  EXPECT_EQ(run_sceneview({"sceneview"}, in.get(), full.get(), err.get()), 1);
  EXPECT_EQ(read_stream(err.get()), "sceneview: write: No space left on device\n");
}

// Runs share nothing: pages written at once in several threads are equal.
TEST(Run, SeveralThreadsAtOnce) {
  // One run here gives the page that each thread must match.
  std::string expected = run_with({"sceneview"}, "sphere s 1 0 0 0\nbox t 0 0 0 1 1 1\n").out;
  std::vector<std::string> pages(4);
  std::vector<std::thread> threads;
  for (auto& page : pages) {
    threads.emplace_back(
        [&page] { page = run_with({"sceneview"}, "sphere s 1 0 0 0\nbox t 0 0 0 1 1 1\n").out; });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& page : pages) EXPECT_TRUE(page == expected);
}

// A macro with a value or "#if" goes through the system's C preprocessor,
// whose line markers keep the messages' lines.
TEST(Run, ExpressionsThroughTheCPreprocessor) {
  // Skipped when no cpp is on the path, since these runs need it.
  if (std::system("command -v cpp >/dev/null 2>&1") != 0) GTEST_SKIP() << "no cpp installed";
  ScratchDirectory dir;
  ASSERT_TRUE(dir.ok());
  // #define R 2 has a value and #if needs an expression, so this file goes through cpp; the sphere
  // and the superq in the comment are still counted.
  std::string scene = dir.write("scene.new",
                                "#define R 2\n#if R > 1\nsphere s R 0 0 0\n#endif\n"
                                "/* superq s 1 1 1 1 1 1 1 */\nbox s 0 0 0 1 1 1\n");
  RunResult ok = run_with({"sceneview", scene}, "");
  ASSERT_EQ(ok.status, 0) << ok.err;
  for (const char* count :
       {"<td>sphere</td><td class=\"n\">1</td>", "<td>superq</td><td class=\"n\">1</td>"}) {
    EXPECT_NE(ok.out.find(count), std::string::npos) << count;
  }
  dir.write("scene.new", "sphere s R 0 0 0\n");
  // The file has no directive, but -D R=3 alone sends it through cpp.
  RunResult valued = run_with({"sceneview", "-D", "R=3", scene}, "");
  ASSERT_EQ(valued.status, 0) << valued.err;
  EXPECT_NE(valued.out.find("<td>sphere</td><td class=\"n\">1</td>"), std::string::npos);
  RunResult from_stdin = run_with({"sceneview", "-DR=3"}, "sphere s R 0 0 0\n");
  EXPECT_EQ(from_stdin.status, 1);
  EXPECT_EQ(from_stdin.err,
            "sceneview: -D R=3 needs the C preprocessor, which reads a named file only\n");
  dir.write("scene.new", "#if 1\nsphere s 1 0 0 0\n#endif\nspher\n");
  RunResult bad = run_with({"sceneview", scene}, "");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "sceneview: " + scene + ", line 4: unknown statement 'spher'\n");
}

// The page needs nothing beside it, and its geometry is binary: beyond the
// inlined scripts, a mesh's page is well under twice its float32 data.
TEST(Page, SelfContainedAndCompact) {
  std::string scene = "surface s\n\tdiffuse 1 0 0\n";
  const int kTriangles = 20000;
  for (int k = 0; k < kTriangles; ++k) {
    double x = k * 0.001234567;
    char line[160];
    std::snprintf(line, sizeof line, "triangle s %.6f 0.123457 1.23457 %.6f 1.5 2.5 0 %.6f 3.25\n",
                  x, x + 1, x);
    scene += line;
  }
  RunResult result = run_with({"sceneview"}, scene);
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string& page = result.out;
  // None of these may appear, since the page loads nothing from outside.
  for (const char* outside : {"<script src", "<link", "<img", "<iframe", "@import"}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
  std::size_t inlined =
      kThreeJs.size() + kOrbitControlsJs.size() + kPageJs.size() + kPageCss.size();
  // 20000 triangles of 9 floats of 4 bytes make 720000 bytes; the page, less its inlined scripts
  // and style, must lie between that and twice that.
  std::size_t float_bytes = std::size_t{kTriangles} * 9 * sizeof(float);
  EXPECT_LT(page.size() - inlined, 2 * float_bytes);
  EXPECT_GT(page.size() - inlined, float_bytes);        // all of it is there
  // 0.123457 is each first corner's y as written in the scene; finding it would mean the numbers
  // were written as text.
  EXPECT_EQ(page.find("0.123457"), std::string::npos);  // not as text
}

// Height k stands at column k mod n, row k div n over the unit square,
// and the file is found beside the scene.
TEST(Heightfield, HeightsWhereTheGridPutsThem) {
  ScratchDirectory dir;
  ASSERT_TRUE(dir.ok());
  const unsigned char grid[] = {2, 0, 0, 0, 0, 0, 0, 0, 0,    0,
                                0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x40};  // 0 0 0 4
  dir.write("hill.hf", std::string_view(reinterpret_cast<const char*>(grid), sizeof grid));
  dir.write("short.hf", std::string_view("\2\0", 2));
  std::string scene = dir.write("scene.new",
                                "heightfield s hill.hf translate 10 0 0\n"
                                "heightfield s short.hf\n");
  Scene read;
  // Read by name, so hill.hf and short.hf are found in the scene's folder.
  LineSource lines(read.file_names, scene, nullptr, {});
  ViewScanner scan(lines, read);
  read_scene(scan, read, folder_of(scene));
  const Batch& batch = read.groups[0].batches.at("s");
  ASSERT_EQ(batch.triangles(), 2u);
  for (std::size_t k = 0; k < batch.positions.size(); k += 3) {
    bool high = batch.positions[k + 2] > 0;
    // Given translate 10 0 0, a corner is raised exactly when it is at x 11 and y 1.
    EXPECT_EQ(high, batch.positions[k] == 11.0f && batch.positions[k + 1] == 1.0f);
  }
  ASSERT_EQ(read.not_shown.size(), 1u);
  EXPECT_EQ(read.not_shown[0].text,
            "heightfield short.hf: shorter than its grid size (drawn as the outline of its "
            "square)");
}

TEST(Heightfield, MissingFileIsNamedAndOutlined) {
  // The base folder is empty, so nowhere.hf is looked up as written; the outline's 24 floats fit
  // eight points, the ends of a square's four edges.
  Scene scene = scene_of("heightfield s nowhere.hf\n");
  ASSERT_EQ(scene.not_shown.size(), 1u);
  EXPECT_EQ(scene.not_shown[0].text,
            "heightfield nowhere.hf: No such file or directory (drawn as the outline of its "
            "square)");
  EXPECT_EQ(scene.groups[0].outline.size(), 8u * 3u);
}

}  // namespace
