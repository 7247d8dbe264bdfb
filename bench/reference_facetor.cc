// facetor's work done the plain C-library way, as the slow end it is timed
// against: every number read with fscanf and written with printf. Only
// well-formed triangle meshes with normals and colours (the bench's input)
// are handled; nothing is checked. Its text differs from facetor's only where
// printf writes a negative zero as "-0.000000".
//   reference_facetor BASENAME [reverse]

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Vec3 {
  float x, y, z;
};

std::vector<Vec3> read_vectors(std::FILE* file, int count) {
  std::vector<Vec3> table(static_cast<std::size_t>(count));
  for (Vec3& v : table)
    if (std::fscanf(file, "%f %f %f", &v.x, &v.y, &v.z) != 3) std::exit(1);
  return table;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string base = argv[1];
  bool reverse = argc > 2;
  std::FILE* geom = std::fopen((base + ".geom").c_str(), "r");
  std::FILE* vnorm = std::fopen((base + ".vnorm").c_str(), "r");
  std::FILE* ipcol = std::fopen((base + ".ipcol").c_str(), "r");
  if (!geom || !vnorm || !ipcol) return 1;
  int points = 0, polygons = 0, edges = 0, normal_count = 0, colour_count = 0;
  if (std::fscanf(geom, "%d %d %d", &points, &polygons, &edges) != 3) return 1;
  std::vector<Vec3> vertices = read_vectors(geom, points);
  if (std::fscanf(vnorm, "%d %d %d", &normal_count, &polygons, &edges) != 3) return 1;
  std::vector<Vec3> normals = read_vectors(vnorm, normal_count);
  if (std::fscanf(ipcol, "%d %d", &colour_count, &polygons) != 2) return 1;
  std::vector<Vec3> colours = read_vectors(ipcol, colour_count);
  std::vector<int> polygon_colours(static_cast<std::size_t>(polygons));
  for (int& c : polygon_colours)
    if (std::fscanf(ipcol, "%d", &c) != 1) return 1;
  for (std::size_t i = 0; i < colours.size(); ++i)
    std::printf("surface poly_surf%zu 0 0 0  %f %f %f  0 0 0 0 0 0 0\n", i, colours[i].x,
                colours[i].y, colours[i].z);
  for (int p = 0; p < polygons; ++p) {
    int count = 0, ignored = 0, v[3], n[3];
    if (std::fscanf(geom, "%d", &ignored) != 1 || std::fscanf(vnorm, "%d", &count) != 1 ||
        count != 3)
      return 1;
    for (int k = 0; k < 3; ++k)
      if (std::fscanf(geom, "%d", &v[k]) != 1 || std::fscanf(vnorm, "%d", &n[k]) != 1) return 1;
    std::printf("triangle poly_surf%d ", polygon_colours[static_cast<std::size_t>(p)] - 1);
    for (int j = 0; j < 3; ++j) {
      int k = reverse ? 2 - j : j;
      const Vec3& a = vertices[static_cast<std::size_t>(v[k] - 1)];
      Vec3 b = normals[static_cast<std::size_t>(n[k] - 1)];
      if (!reverse) b = Vec3{-b.x, -b.y, -b.z};
      std::printf("%f %f %f %f %f %f\n", a.x, a.y, a.z, b.x, b.y, b.z);
    }
  }
  return std::fclose(stdout) == 0 ? 0 : 1;
}
