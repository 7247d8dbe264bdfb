// The preview: GDAL resamples the grid to the preview's size, shades it
// and colours it by height; the two are multiplied here.
#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_utils.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "picture.h"
#include "summary.h"

namespace {

// Lowland green through ochre and brown to snow, from the lowest height
// (share 0) to the highest (share 1).
struct RampStop {
  double share;
  const char* colour;  // red green blue, 0 to 255
};
constexpr RampStop kRamp[] = {{0, "44 102 60"},
                              {0.25, "118 160 82"},
                              {0.5, "214 196 120"},
                              {0.75, "150 104 64"},
                              {1, "248 248 244"}};

// The colour table of GDAL's colour relief, in GDAL's in-memory file
// system for as long as it lives; NaN cells (nodata) black.
struct ColourRamp {
  std::string name = "/vsimem/hfinfo_colour_ramp.txt";
  ColourRamp(double lowest, double range) {
    std::string text;
    for (const RampStop& stop : kRamp) {
      text += double_text(lowest + stop.share * range) + " " + stop.colour + "\n";
    }
    text += "nv 0 0 0\n";
    VSILFILE* file = VSIFOpenL(name.c_str(), "wb");
    if (file == nullptr) throw std::bad_alloc();  // an in-memory file fails only for memory
    bool written = VSIFWriteL(text.data(), 1, text.size(), file) == text.size();
    VSIFCloseL(file);
    if (!written) throw std::bad_alloc();
  }
  ~ColourRamp() { VSIUnlink(name.c_str()); }
  ColourRamp(const ColourRamp&) = delete;
  ColourRamp& operator=(const ColourRamp&) = delete;
};

// The source resampled by GDAL to side x side floats in memory.
DatasetHandle resampled(GDALDatasetH source, std::int32_t side, const char* method,
                        const std::string& hf_file) {
  std::string size = std::to_string(side);
  CPLStringList args;
  for (const char* arg :
       {"-of", "MEM", "-ot", "Float32", "-outsize", size.c_str(), size.c_str(), "-r", method}) {
    args.AddString(arg);
  }
  GDALTranslateOptions* options = GDALTranslateOptionsNew(args.List(), nullptr);
  CPLErrorReset();
  DatasetHandle grid(GDALTranslate("", source, options, nullptr));
  GDALTranslateOptionsFree(options);
  if (!grid) throw InfoFailure{hf_file, gdal_reason(hf_file, "GDAL cannot resample the grid")};
  return grid;
}

// Rewrites band 1 of `grid` row by row: change(row) returns whether it
// changed the row.
template <typename Change>
void rewrite_rows(GDALDatasetH grid, const std::string& hf_file, Change change) {
  GDALRasterBandH band = GDALGetRasterBand(grid, 1);
  int side = GDALGetRasterXSize(grid);
  std::vector<float> row(side);
  for (int y = 0; y < GDALGetRasterYSize(grid); ++y) {
    if (GDALRasterIO(band, GF_Read, 0, y, side, 1, row.data(), side, 1, GDT_Float32, 0, 0) !=
            CE_None ||
        (change(y, row) && GDALRasterIO(band, GF_Write, 0, y, side, 1, row.data(), side, 1,
                                        GDT_Float32, 0, 0) != CE_None)) {
      throw InfoFailure{hf_file, gdal_reason(hf_file, "GDAL cannot resample the grid")};
    }
  }
}

constexpr float kHole = std::numeric_limits<float>::quiet_NaN();

// The grid as width x width floats, NaN where a height is not finite
// (infinities too: a band has one nodata value, and GDAL's resampling would
// spread an infinity over its neighbours). A larger grid is averaged down;
// a smaller one is enlarged smoothly, its holes first filled with the
// lowest height for the smoothing and then cut out again as GDAL's nearest
// neighbour sees them.
DatasetHandle preview_grid(GDALDatasetH source, std::int32_t grid_size, std::int32_t width,
                           const std::string& hf_file) {
  DatasetHandle grid = resampled(source, std::min(grid_size, width),
                                 width < grid_size ? "average" : "nearest", hf_file);
  bool holes = false;
  float lowest = std::numeric_limits<float>::infinity();
  rewrite_rows(grid.get(), hf_file, [&](int, std::vector<float>& row) {
    bool changed = false;
    for (float& value : row) {
      if (!std::isfinite(value)) {
        changed = changed || !std::isnan(value);
        value = kHole;
        holes = true;
      } else {
        lowest = std::min(lowest, value);
      }
    }
    return changed;
  });
  if (width > grid_size) {
    DatasetHandle cut_out = holes ? resampled(grid.get(), width, "nearest", hf_file) : nullptr;
    if (holes) {
      float fill = std::isfinite(lowest) ? lowest : 0;
      rewrite_rows(grid.get(), hf_file, [fill](int, std::vector<float>& row) {
        for (float& value : row) value = std::isnan(value) ? fill : value;
        return true;
      });
    }
    grid = resampled(grid.get(), width, "cubicspline", hf_file);
    if (holes) {
      std::vector<float> mask(width);
      GDALRasterBandH cut_band = GDALGetRasterBand(cut_out.get(), 1);
      rewrite_rows(grid.get(), hf_file, [&](int y, std::vector<float>& row) {
        if (GDALRasterIO(cut_band, GF_Read, 0, y, width, 1, mask.data(), width, 1, GDT_Float32, 0,
                         0) != CE_None) {
          throw InfoFailure{hf_file, gdal_reason(hf_file, "GDAL cannot resample the grid")};
        }
        for (int x = 0; x < width; ++x) row[x] = std::isnan(mask[x]) ? kHole : row[x];
        return true;
      });
    }
  }
  GDALSetRasterNoDataValue(GDALGetRasterBand(grid.get(), 1), kHole);
  double cells[6] = {0, 1, 0, 0, 0, -1};
  GDALSetGeoTransform(grid.get(), cells);
  return grid;
}

DatasetHandle terrain_tool(GDALDatasetH grid, const char* tool, const char* colour_file,
                           const std::vector<std::string>& extra, const std::string& file) {
  CPLStringList args;
  args.AddString("-of");
  args.AddString("MEM");
  for (const std::string& arg : extra) args.AddString(arg.c_str());
  GDALDEMProcessingOptions* options = GDALDEMProcessingOptionsNew(args.List(), nullptr);
  CPLErrorReset();
  DatasetHandle result(GDALDEMProcessing("", grid, tool, colour_file, options, nullptr));
  GDALDEMProcessingOptionsFree(options);
  if (!result) throw InfoFailure{file, gdal_reason(file, "GDAL cannot shade the grid")};
  return result;
}

std::vector<unsigned char> band_bytes(GDALDatasetH dataset, int band_number,
                                      const std::string& file) {
  int width = GDALGetRasterXSize(dataset);
  int height = GDALGetRasterYSize(dataset);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(width) * height);
  if (GDALRasterIO(GDALGetRasterBand(dataset, band_number), GF_Read, 0, 0, width, height,
                   bytes.data(), width, height, GDT_Byte, 0, 0) != CE_None) {
    throw InfoFailure{file, gdal_reason(file, "GDAL cannot read the shaded grid")};
  }
  return bytes;
}

}  // namespace

std::int32_t default_preview_width(std::int32_t grid_size) {
  return std::clamp<std::int32_t>(grid_size, 256, 1024);
}

void write_preview(const std::string& hf_file, std::int32_t grid_size, const std::string& png,
                   const std::string& path, std::int32_t width) {
  DatasetHandle source = open_hf_raster(hf_file, grid_size, grid_size, true);
  DatasetHandle grid = preview_grid(source.get(), grid_size, width, hf_file);
  source.reset();
  HeightStats stats = band_statistics(grid.get(), hf_file);
  double range = stats.finite > 0 ? double{stats.highest} - stats.lowest : 0;

  // Relief half the picture's width high, whatever the units, so
  // that a gentle hill and a mountain range both show their shape.
  double z_factor = range > 0 ? 0.5 * width / range : 1;
  DatasetHandle shade = terrain_tool(grid.get(), "hillshade", nullptr,
                                     {"-z", double_text(z_factor), "-compute_edges"}, hf_file);

  ColourRamp ramp(stats.lowest, range);
  DatasetHandle colour = terrain_tool(grid.get(), "color-relief", ramp.name.c_str(), {}, hf_file);
  grid.reset();

  std::vector<unsigned char> light = band_bytes(shade.get(), 1, hf_file);
  shade.reset();
  DatasetHandle picture(
      GDALCreate(GDALGetDriverByName("MEM"), "", width, width, 3, GDT_Byte, nullptr));
  if (!picture) throw std::bad_alloc();
  for (int band = 1; band <= 3; ++band) {
    std::vector<unsigned char> channel = band_bytes(colour.get(), band, hf_file);
    for (std::size_t k = 0; k < channel.size(); ++k) {
      // Full colour where the slope faces the light, a quarter of it in
      // deep shadow.
      double lit = 0.3 + 0.9 * light[k] / 255.0;
      channel[k] = static_cast<unsigned char>(std::min(255.0, channel[k] * lit + 0.5));
    }
    if (GDALRasterIO(GDALGetRasterBand(picture.get(), band), GF_Write, 0, 0, width, width,
                     channel.data(), width, width, GDT_Byte, 0, 0) != CE_None) {
      throw InfoFailure{png, gdal_reason(png, "GDAL cannot make the picture")};
    }
  }
  colour.reset();

  CPLErrorReset();
  DatasetHandle written(GDALCreateCopy(GDALGetDriverByName("PNG"), path.c_str(), picture.get(),
                                       FALSE, nullptr, nullptr, nullptr));
  bool failed = !written || CPLGetLastErrorType() >= CE_Failure;
  written.reset();  // closing writes what is left
  if (failed || CPLGetLastErrorType() >= CE_Failure) {
    throw InfoFailure{png, gdal_reason(path, "GDAL cannot write the PNG")};
  }
  // Read back: a writer that lost bytes without saying so (a full disk
  // seen only at close) leaves a picture that differs.
  const char* const drivers[] = {"PNG", nullptr};
  DatasetHandle back(
      GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, drivers, nullptr, nullptr));
  bool same = back && GDALGetRasterXSize(back.get()) == width &&
              GDALGetRasterYSize(back.get()) == width && GDALGetRasterCount(back.get()) == 3;
  try {
    for (int band = 1; same && band <= 3; ++band) {
      same = band_bytes(back.get(), band, png) == band_bytes(picture.get(), band, png);
    }
  } catch (const InfoFailure&) {
    same = false;
  }
  if (!same) throw InfoFailure{png, "cannot be read back whole after writing; nothing written"};
}
