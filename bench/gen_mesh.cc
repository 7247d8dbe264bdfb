// Writes a mesh in the OFF layout: POINTS points and 2 x POINTS triangles,
// with a normal file and a colour file. Fixed seed.
//   gen_mesh BASENAME [POINTS]

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string base = argv[1];
  // One million points by default, and twice as many triangles.
  long points = argc > 2 ? std::atol(argv[2]) : 1000000;
  long triangles = 2 * points;
  int colours = 16;
  std::mt19937 random_bits(42);
  std::uniform_real_distribution<float> coordinate(-100, 100), unit(-1, 1), shade(0, 1);
  // Corner indices are one-based, 1 to points.
  std::uniform_int_distribution<long> corner(1, points);

  std::FILE* geom = std::fopen((base + ".geom").c_str(), "wb");
  std::FILE* vnorm = std::fopen((base + ".vnorm").c_str(), "wb");
  std::FILE* ipcol = std::fopen((base + ".ipcol").c_str(), "wb");
  if (!geom || !vnorm || !ipcol) return 1;
  // The third header number is the corner count, three per triangle.
  std::fprintf(geom, "%ld %ld %ld\n", points, triangles, 3 * triangles);
  std::fprintf(vnorm, "%ld %ld 0\n", points, triangles);
  std::fprintf(ipcol, "%d %ld\n", colours, triangles);
  // Point i's position and normal are written on line i of their files.
  for (long i = 0; i < points; ++i) {
    std::fprintf(geom, "%f %f %f\n", coordinate(random_bits), coordinate(random_bits),
                 coordinate(random_bits));
    std::fprintf(vnorm, "%f %f %f\n", unit(random_bits), unit(random_bits), unit(random_bits));
  }
  for (int i = 0; i < colours; ++i)
    std::fprintf(ipcol, "%f %f %f\n", shade(random_bits), shade(random_bits), shade(random_bits));
  // The same three corners go to the geometry face and the normal face, so every corner uses its
  // point's own normal.
  for (long t = 0; t < triangles; ++t) {
    long a = corner(random_bits), b = corner(random_bits), c = corner(random_bits);
    std::fprintf(geom, "3 %ld %ld %ld\n", a, b, c);
    std::fprintf(vnorm, "3 %ld %ld %ld\n", a, b, c);
    // Colour indices cycle 1..16: t = 0 gives 1, t = 15 gives 16, t = 16 gives 1 again.
    std::fprintf(ipcol, "%ld\n", t % colours + 1);
  }
  // Bitwise | closes all three files even if one close fails.
  return std::fclose(geom) | std::fclose(vnorm) | std::fclose(ipcol);
}
