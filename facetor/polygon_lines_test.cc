// Usual polygon lines ("3 12 7 40") are read a whole line at a time; any
// other spelling of the same numbers is read one number at a time. The two
// must give the same run: the same text, and for a fault the same message
// and status after the same output.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>

#include "facetor.h"
#include "test_support.h"

namespace facetor {
namespace {

struct Polygon {
  std::vector<int> vertices;
  std::vector<int> normals;
};

struct Mesh {
  int points = 0;
  std::vector<Polygon> polygons;
  bool with_normals = true;
};

// Numbers in the usual spelling, or padded out of it: leading zeros to
// eight digits and more, a plus sign, two blanks or a tab before.
// (Built by appending: operator+ chains of strings trip a false alarm of
// g++ 12's -Wrestrict.)
std::string spelled(int value, bool unusual, std::mt19937& random) {
  static const char* const kPrefixes[] = {" 00000000", " +", "  ", "\t"};
  std::string text = unusual ? kPrefixes[random() % 4] : " ";
  return text.append(std::to_string(value));
}

std::string table(int points, const char* header_rest) {
  std::string text = std::to_string(points);
  text.append(header_rest);
  for (int p = 0; p < points; ++p) text.append(std::to_string(p % 7)).append(".5 1 -2\n");
  return text;
}

// The geometry and normal files; with `unusual`, every polygon line in
// which the random pick says so is spelled out of the usual form.
std::pair<std::string, std::string> mesh_texts(const Mesh& mesh, double unusual_share,
                                               std::mt19937& random) {
  std::string count = " ";
  count.append(std::to_string(mesh.polygons.size())).append(" 0\n");
  std::string geom = table(mesh.points, count.c_str());
  std::string vnorm = table(mesh.points, count.c_str());
  std::bernoulli_distribution unusual(unusual_share);
  for (const Polygon& polygon : mesh.polygons) {
    bool odd = unusual(random);
    geom.append(spelled(static_cast<int>(polygon.vertices.size()), odd, random).substr(1));
    for (int v : polygon.vertices) geom.append(spelled(v, odd, random));
    geom.append(odd && random() % 2 ? "\r\n" : "\n");
    odd = unusual(random);
    vnorm.append(spelled(3, odd, random).substr(1));
    for (int n : polygon.normals) vnorm.append(spelled(n, odd, random));
    vnorm.append("\n");
  }
  return {geom, vnorm};
}

RunResult convert_texts(const std::string& geom, const std::optional<std::string>& vnorm,
                        bool reverse_order) {
  MeshFiles files;
  files.geometry = input_from_text(geom);
  if (vnorm) files.normals = input_from_text(*vnorm);
  return run_capturing(
      [&](std::FILE* out, std::FILE* err) { return convert_mesh(files, reverse_order, out, err); });
}

Mesh random_mesh(std::mt19937& random, bool with_normals) {
  Mesh mesh;
  mesh.points = 500;
  mesh.with_normals = with_normals;
  std::uniform_int_distribution<int> corner(1, mesh.points);
  std::uniform_int_distribution<int> corners(1, 6);
  for (int k = 0; k < 3000; ++k) {
    Polygon polygon;
    int count = with_normals ? 3 : corners(random);
    for (int c = 0; c < count; ++c) {
      polygon.vertices.push_back(corner(random));
      polygon.normals.push_back(corner(random));
    }
    mesh.polygons.push_back(polygon);
  }
  return mesh;
}

// The same mesh spelled the usual way and with a share of unusual lines.
void expect_same_runs(const Mesh& mesh, std::mt19937& random, const std::string& what) {
  auto usual = mesh_texts(mesh, 0.0, random);
  auto mixed = mesh_texts(mesh, 0.3, random);
  for (bool reverse_order : {false, true}) {
    std::optional<std::string> usual_normals, mixed_normals;
    if (mesh.with_normals) {
      usual_normals = usual.second;
      mixed_normals = mixed.second;
    }
    RunResult a = convert_texts(usual.first, usual_normals, reverse_order);
    RunResult b = convert_texts(mixed.first, mixed_normals, reverse_order);
    SCOPED_TRACE(std::string(what).append(reverse_order ? ", reversed" : ""));
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.err, b.err);
    EXPECT_TRUE(a.out == b.out) << a.out.size() << " against " << b.out.size() << " bytes";
  }
}

TEST(PolygonLines, UsualAndUnusualSpellingsGiveTheSameRun) {
  std::mt19937 random(11);
  for (bool with_normals : {true, false}) {
    Mesh mesh = random_mesh(random, with_normals);
    expect_same_runs(mesh, random, with_normals ? "normals" : "no normals");
  }
}

// An index out of range in either file, at any corner, with the lines of
// both files usual or not: the first fault in reading order is reported.
TEST(PolygonLines, FaultsAreReportedAlikeInEitherSpelling) {
  std::mt19937 random(13);
  for (int trial = 0; trial < 24; ++trial) {
    bool with_normals = trial % 3 != 0;
    Mesh mesh = random_mesh(random, with_normals);
    std::size_t at = random() % mesh.polygons.size();
    Polygon& polygon = mesh.polygons[at];
    std::size_t corner = random() % polygon.vertices.size();
    int bad = random() % 2 ? 0 : mesh.points + 1 + static_cast<int>(random() % 100);
    if (with_normals && random() % 2) {
      polygon.normals[corner] = bad;
      // Sometimes a later corner of the other file is wrong too.
      if (corner + 1 < polygon.vertices.size()) polygon.vertices[corner + 1] = mesh.points + 9;
    } else {
      polygon.vertices[corner] = bad;
    }
    expect_same_runs(mesh, random, std::string("trial ").append(std::to_string(trial)));
  }
}

}  // namespace
}  // namespace facetor
