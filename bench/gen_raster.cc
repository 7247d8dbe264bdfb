// Writes the raster benchmark inputs through GDAL: a SIZE x SIZE float32
// GeoTIFF and a 16-bit PNG of the same terrain (rolling hills, a ridge and
// a little deterministic noise, so that the PNG does not compress to
// nothing).
//   gen_raster SIZE OUT.tif OUT.png

#include <cpl_conv.h>
#include <gdal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double terrain(int x, int y) {
  std::uint32_t hash =
      static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
  hash ^= hash >> 15;
  hash *= 2246822519u;
  hash ^= hash >> 13;
  double noise = (hash & 0xffff) / 65536.0;
  return 1000 * std::sin(x * 0.0021) * std::cos(y * 0.0017) + 200 * std::sin((x + y) * 0.013) +
         150 * std::exp(-std::pow((x - 0.6 * y) * 0.004, 2)) + noise;
}

bool write_rows(GDALDatasetH dataset, int size, bool as_png_steps) {
  GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
  std::vector<double> row(size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double h = terrain(x, y);
      // 16-bit steps of 5 cm above -1500 m.
      row[x] = as_png_steps ? std::clamp(std::round((h + 1500) * 20), 0.0, 65535.0) : h;
    }
    if (GDALRasterIO(band, GF_Write, 0, y, size, 1, row.data(), size, 1, GDT_Float64, 0, 0) !=
        CE_None) {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: gen_raster SIZE OUT.tif OUT.png\n");
    return 2;
  }
  int size = std::atoi(argv[1]);
  GDALAllRegister();
  GDALDriverH gtiff = GDALGetDriverByName("GTiff");

  GDALDatasetH tif = GDALCreate(gtiff, argv[2], size, size, 1, GDT_Float32, nullptr);
  if (tif == nullptr || !write_rows(tif, size, false)) return 1;
  GDALClose(tif);

  // The PNG driver only copies: the 16-bit steps go through a temporary GeoTIFF.
  std::string steps = std::string(argv[3]) + ".steps.tif";
  GDALDatasetH temporary = GDALCreate(gtiff, steps.c_str(), size, size, 1, GDT_UInt16, nullptr);
  if (temporary == nullptr || !write_rows(temporary, size, true)) return 1;
  GDALDatasetH png = GDALCreateCopy(GDALGetDriverByName("PNG"), argv[3], temporary, FALSE, nullptr,
                                    nullptr, nullptr);
  if (png == nullptr) return 1;
  GDALClose(png);
  GDALClose(temporary);
  GDALDeleteDataset(gtiff, steps.c_str());
  return 0;
}
