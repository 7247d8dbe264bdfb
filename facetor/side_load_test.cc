// Meshes whose normal file is large enough to be loaded (with the colour
// file) on a second thread while the geometry file is read, each converted
// from files and from the same text held in memory (read on one thread):
// the output, the messages and the status must agree, faults included.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "facetor.h"
#include "test_support.h"

namespace facetor {
namespace {

// ipcol holds no value when the colour file is to be left out.
struct MeshTexts {
  std::string geom;
  std::string vnorm;
  std::optional<std::string> ipcol;
};

// 45,000 points and normals (a normal file of more than 1 MiB) and 20,000
// triangles with scattered corners and three colours.
MeshTexts large_mesh() {
  // Each normal is three %f numbers of about nine bytes plus a separator, so 45,000 rows come to
  // roughly 1.3 MB, above the 1 MiB asserted below.
  constexpr int kPoints = 45000;
  constexpr int kTriangles = 20000;
  // A fixed seed gives the same mesh in every run, so a failure can be repeated.
  std::mt19937 random(5);
  std::uniform_real_distribution<float> coordinate(-99.0f, 99.0f);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> corner(1, kPoints);
  // Built by appending: operator+ chains of strings trip a false alarm of
  // g++ 12's -Wrestrict.
  auto put_number = [](std::string& text, float value, char after) {
    char number[32];
    // %f gives six decimals, and 32 bytes hold the widest value here, such as -98.999999, with its
    // separator.
    std::snprintf(number, sizeof number, "%f%c", static_cast<double>(value), after);
    text.append(number);
  };
  MeshTexts mesh;
  mesh.geom.append(std::to_string(kPoints)).append(" ").append(std::to_string(kTriangles));
  mesh.geom.append(" 0\n");
  // The normal file starts with the same header, so both files declare 45,000 entries and 20,000
  // polygons.
  mesh.vnorm = mesh.geom;
  for (int p = 0; p < kPoints; ++p) {
    for (char after : {' ', ' ', '\n'}) put_number(mesh.geom, coordinate(random), after);
    for (char after : {' ', ' ', '\n'}) put_number(mesh.vnorm, unit(random), after);
  }
  std::string colours;
  colours.append("3 ").append(std::to_string(kTriangles)).append("\n1 0 0\n0 1 0\n0 0 1\n");
  for (int t = 0; t < kTriangles; ++t) {
    std::string corners = "3";
    for (int k = 0; k < 3; ++k) corners.append(" ").append(std::to_string(corner(random)));
    corners.append("\n");
    // The same corner line goes into both files, so the indices name a point in one and a normal
    // in the other, all within 1..kPoints.
    mesh.geom.append(corners);
    mesh.vnorm.append(corners);
    // Colour indices cycle 1, 2, 3. The last polygon, t = 19999, gets "2\n", whose digit sits at
    // size() - 2, where the out-of-range variant writes '4'.
    colours.append(std::to_string(t % 3 + 1)).append("\n");
  }
  mesh.ipcol = colours;
  return mesh;
}

// Replaces the first occurrence of `from` after `after` bytes.
void replace_after(std::string& text, std::size_t after, const std::string& from,
                   const std::string& to) {
  std::size_t at = text.find(from, after);
  // An ASSERT in a void helper returns only from the helper, and the test is still marked as
  // failed.
  ASSERT_NE(at, std::string::npos);
  // erase and insert: replace trips the same false alarm.
  text.erase(at, from.size());
  text.insert(at, to);
}

// Both runs give the files the same names, so messages that name a file compare equal.
MeshFiles named(MeshFiles files) {
  files.geometry_name = "m.geom";
  files.normal_name = "m.vnorm";
  files.colour_name = "m.ipcol";
  return files;
}

// The reference run, with every text held in memory.
RunResult convert_in_memory(const MeshTexts& mesh, bool reverse_order) {
  MeshFiles files;
  files.geometry = input_from_text(mesh.geom);
  files.normals = input_from_text(mesh.vnorm);
  if (mesh.ipcol) files.colours = input_from_text(*mesh.ipcol);
  return run_capturing([&](std::FILE* out, std::FILE* err) {
    return convert_mesh(named(files), reverse_order, out, err);
  });
}

RunResult convert_from_files(const ScratchDirectory& directory, const MeshTexts& mesh,
                             bool reverse_order) {
  std::string geom = directory.write("m.geom", mesh.geom);
  std::string vnorm = directory.write("m.vnorm", mesh.vnorm);
  std::string ipcol = mesh.ipcol ? directory.write("m.ipcol", *mesh.ipcol) : "";
  int geom_fd = ::open(geom.c_str(), O_RDONLY | O_CLOEXEC);
  int vnorm_fd = ::open(vnorm.c_str(), O_RDONLY | O_CLOEXEC);
  // -1 marks a colour file that is left out and is skipped when closing.
  int ipcol_fd = mesh.ipcol ? ::open(ipcol.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  MeshFiles files;
  files.geometry = input_from_fd(geom_fd);
  files.normals = input_from_fd(vnorm_fd);
  if (mesh.ipcol) files.colours = input_from_fd(ipcol_fd);
  RunResult result = run_capturing([&](std::FILE* out, std::FILE* err) {
    return convert_mesh(named(files), reverse_order, out, err);
  });
  // The descriptors are closed only after the conversion has returned.
  for (int fd : {geom_fd, vnorm_fd, ipcol_fd})
    if (fd >= 0) ::close(fd);
  return result;
}

struct Variant {
  const char* name;
  std::function<void(MeshTexts&)> change;
  bool expect_success;
};

TEST(SideLoad, FilesAndMemoryGiveTheSameRunIntactAndUnderFaults) {
  ScratchDirectory directory;
  ASSERT_TRUE(directory.ok());
  const MeshTexts intact = large_mesh();
  // The normal file must be large enough for the second-thread load this test is meant to cover.
  ASSERT_GE(intact.vnorm.size(), std::size_t{1} << 20);
  // The normal table takes about 1.3 MB and the 20,000 corner lines only about 0.4 MB, so a
  // quarter of the way in still lies inside the table.
  std::size_t middle = intact.vnorm.size() / 4;  // within the normal table
  const Variant variants[] = {
      {"intact", [](MeshTexts&) {}, true},
      {"no colour file", [](MeshTexts& m) { m.ipcol.reset(); }, true},
      {"bad normal", [&](MeshTexts& m) { replace_after(m.vnorm, middle, "\n", "\nx"); }, false},
      {"normal file ends in its table", [&](MeshTexts& m) { m.vnorm.resize(middle); }, false},
      {"negative normal count", [](MeshTexts& m) { m.vnorm.insert(0, 1, '-'); }, false},
      {"bad point and bad normal",
       [&](MeshTexts& m) {
         // An eighth of the geometry text also falls inside its point table, so this fault comes
         // early in reading order.
         replace_after(m.geom, m.geom.size() / 8, "\n", "\ny");
         replace_after(m.vnorm, middle, "\n", "\nx");
       },
       false},
      {"fewer polygons in the normal header",
       [](MeshTexts& m) { replace_after(m.vnorm, 0, " 20000 ", " 19000 "); }, true},
      {"fewer polygons in the colour header",
       [](MeshTexts& m) { replace_after(*m.ipcol, 0, " 20000\n", " 19000\n"); }, true},
      {"colour index out of range", [](MeshTexts& m) { (*m.ipcol)[m.ipcol->size() - 2] = '4'; },
       false},
      {"bad colour count", [](MeshTexts& m) { m.ipcol->insert(0, 1, 'z'); }, false},
      {"bad normal and bad colour count",
       [&](MeshTexts& m) {
         // Two faults in different files, which both runs must resolve to the same message.
         replace_after(m.vnorm, middle, "\n", "\nx");
         m.ipcol->insert(0, 1, 'z');
       },
       false},
      {"bad point and bad colour count",
       [&](MeshTexts& m) {
         replace_after(m.geom, m.geom.size() / 8, "\n", "\ny");
         m.ipcol->insert(0, 1, 'z');
       },
       false},
      {"corner index out of range",
       [](MeshTexts& m) {
         // Searching back from size() - 2 skips the closing newline and finds the start of the
         // last corner line, so the edit lands in the final triangle.
         std::size_t last_line = m.geom.rfind('\n', m.geom.size() - 2);
         // Prefixing the first index with 99999999 makes it far larger than the 45,000 points.
         replace_after(m.geom, last_line, "\n3 ", "\n3 99999999");
       },
       false},
  };
  for (const Variant& variant : variants) {
    for (bool reverse_order : {false, true}) {
      // Each variant and each order starts from a fresh copy of the intact texts.
      MeshTexts mesh = intact;
      variant.change(mesh);
      RunResult expected = convert_in_memory(mesh, reverse_order);
      RunResult got = convert_from_files(directory, mesh, reverse_order);
      SCOPED_TRACE(std::string(variant.name).append(reverse_order ? ", reversed" : ""));
      // Checks the variant itself: a change meant to fault must make the reference run fail, and
      // the header edits must not.
      EXPECT_EQ(expected.status == 0, variant.expect_success) << expected.err;
      EXPECT_EQ(got.status, expected.status);
      EXPECT_EQ(got.err, expected.err);
      // EXPECT_TRUE rather than EXPECT_EQ keeps megabytes of output out of the failure message, so
      // only the sizes are printed.
      EXPECT_TRUE(got.out == expected.out)
          << "outputs differ: " << got.out.size() << " against " << expected.out.size() << " bytes";
    }
  }
}

}  // namespace
}  // namespace facetor
