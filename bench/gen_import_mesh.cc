// Writes one mesh twice, as binary little-endian PLY and as OBJ: POINTS
// points with normals and 2 x POINTS triangles. Fixed seed.
//   gen_import_mesh BASENAME [POINTS]   -> BASENAME.ply, BASENAME.obj

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string base = argv[1];
  // One million points by default, and twice as many triangles.
  long points = argc > 2 ? std::atol(argv[2]) : 1000000;
  long triangles = 2 * points;
  std::mt19937 random_bits(7);
  std::uniform_real_distribution<float> coordinate(-100, 100), unit(-1, 1);
  // Corner indices are zero-based, 0 to points-1. The PLY stores them as drawn and the OBJ adds
  // one.
  std::uniform_int_distribution<std::int32_t> corner(0, static_cast<std::int32_t>(points - 1));

  // Six floats per point, interleaved: x y z, then nx ny nz.
  std::vector<float> vertex_data(static_cast<std::size_t>(points) * 6);
  // The first pass gives all six values a coordinate in -100..100, and the next loop overwrites
  // the last three with values in -1..1. This draw order fixes which bytes the seed yields.
  for (float& value : vertex_data) value = coordinate(random_bits);
  for (std::size_t i = 0; i < vertex_data.size(); i += 6)
    for (std::size_t k = 3; k < 6; ++k) vertex_data[i + k] = unit(random_bits);
  std::vector<std::int32_t> corners(static_cast<std::size_t>(triangles) * 3);
  for (std::int32_t& c : corners) c = corner(random_bits);

  std::FILE* ply = std::fopen((base + ".ply").c_str(), "wb");
  std::FILE* obj = std::fopen((base + ".obj").c_str(), "wb");
  if (!ply || !obj) return 1;
  std::fprintf(ply,
               "ply\nformat binary_little_endian 1.0\nelement vertex %ld\n"
               "property float x\nproperty float y\nproperty float z\n"
               "property float nx\nproperty float ny\nproperty float nz\n"
               "element face %ld\nproperty list uchar int vertex_indices\nend_header\n",
               points, triangles);
  // One block write works only because the header lists six float properties in the same order as
  // vertex_data holds them.
  std::fwrite(vertex_data.data(), sizeof(float), vertex_data.size(), ply);
  for (long t = 0; t < triangles; ++t) {
    // Each face is a one-byte count of 3 followed by three 32-bit indices, as "property list uchar
    // int" declares.
    unsigned char count = 3;
    std::fwrite(&count, 1, 1, ply);
    std::fwrite(&corners[static_cast<std::size_t>(t * 3)], sizeof(std::int32_t), 3, ply);
  }

  // The OBJ lists every position first, then every normal, then the faces.
  for (long i = 0; i < points; ++i) {
    const float* v = &vertex_data[static_cast<std::size_t>(i * 6)];
    std::fprintf(obj, "v %f %f %f\n", v[0], v[1], v[2]);
  }
  for (long i = 0; i < points; ++i) {
    const float* v = &vertex_data[static_cast<std::size_t>(i * 6)];
    std::fprintf(obj, "vn %f %f %f\n", v[3], v[4], v[5]);
  }
  for (long t = 0; t < triangles; ++t) {
    const std::int32_t* c = &corners[static_cast<std::size_t>(t * 3)];
    // Each point owns one normal, so both indices of a corner are equal: corner 0 becomes "1//1".
    std::fprintf(obj, "f %d//%d %d//%d %d//%d\n", c[0] + 1, c[0] + 1, c[1] + 1, c[1] + 1, c[2] + 1,
                 c[2] + 1);
  }
  // Bitwise | rather than || closes both files even when the first close fails, and gives nonzero
  // if either fails.
  return std::fclose(ply) | std::fclose(obj);
}
