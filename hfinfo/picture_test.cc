// The preview and the export, read back through GDAL: the preview's size,
// that it is a PNG and that a hill looks like one; the export unchanged in
// float32 formats, scaled in integer ones, and refused where it cannot be
// made.
#include <gdal.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "hf_raster.h"
#include "hfinfo.h"
#include "hfinfo_test_support.h"
#include "picture.h"

namespace {

DatasetHandle open_written(const std::string& file) {
  if (GDALGetDriverCount() == 0) GDALAllRegister();
  return DatasetHandle(GDALOpen(file.c_str(), GA_ReadOnly));
}

// Band `band` of a dataset, every cell as a double.
std::vector<double> band_values(GDALDatasetH dataset, int band) {
  int width = GDALGetRasterXSize(dataset);
  int height = GDALGetRasterYSize(dataset);
  std::vector<double> values(static_cast<std::size_t>(width) * height);
  EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(dataset, band), GF_Read, 0, 0, width, height,
                         values.data(), width, height, GDT_Float64, 0, 0),
            CE_None);
  return values;
}

// The example hill's shape: a round hill, 8 high at the centre of 9 x 9.
float hill(int x, int y) {
  return 8 * std::exp(-static_cast<float>((x - 4) * (x - 4) + (y - 4) * (y - 4)) / 6);
}

struct PreviewCase {
  const char* name;
  int grid_size;
  std::vector<std::string> options;
  int side;
};

void PrintTo(const PreviewCase& c, std::ostream* os) { *os << c.name; }

class PreviewTest : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(PreviewTest, IsAnRgbPngOfTheSize) {
  const PreviewCase& c = GetParam();
  ScratchDirectory scratch;
  std::string file =
      scratch.write("a.hf", hf_grid(c.grid_size, [](int x, int y) {
                      return static_cast<float>(std::sin(x / 50.0) * std::cos(y / 70.0));
                    }));
  std::string png = scratch.path() + "/p.png";
  std::vector<std::string> args = {"--preview", png};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.push_back(file);
  RunResult result = run(args);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "");
  ASSERT_EQ(result.status, kStatusSuccess);
  DatasetHandle picture = open_written(png);
  ASSERT_TRUE(picture);
  EXPECT_STREQ(GDALGetDriverShortName(GDALGetDatasetDriver(picture.get())), "PNG");
  EXPECT_EQ(GDALGetRasterXSize(picture.get()), c.side);
  EXPECT_EQ(GDALGetRasterYSize(picture.get()), c.side);
  ASSERT_EQ(GDALGetRasterCount(picture.get()), 3);
  EXPECT_EQ(GDALGetRasterDataType(GDALGetRasterBand(picture.get(), 1)), GDT_Byte);
  EXPECT_FALSE(std::filesystem::exists(png + ".aux.xml"));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PreviewTest,
    ::testing::Values(PreviewCase{"small_grid_enlarged_to_256", 9, {}, 256},
                      PreviewCase{"grid_of_300_kept", 300, {}, 300},
                      PreviewCase{"large_grid_reduced_to_1024", 1100, {}, 1024},
                      PreviewCase{"width_reduces", 300, {"--width", "100"}, 100},
                      PreviewCase{"width_enlarges", 9, {"--width=1200"}, 1200}),
    case_name);

// The hill shows as one: a light top at the centre, green lowland in the
// corners, the slope towards the light (north-west, up and left) brighter
// than the one away from it.
TEST(Preview, TheHillLooksLikeAHill) {
  ScratchDirectory scratch;
  std::string file = scratch.write("hill.hf", hf_grid(9, hill));
  std::string png = scratch.path() + "/hill.png";
  ASSERT_EQ(run({"--preview", png, file}).status, kStatusSuccess);
  DatasetHandle picture = open_written(png);
  ASSERT_TRUE(picture);
  std::vector<double> red = band_values(picture.get(), 1);
  std::vector<double> green = band_values(picture.get(), 2);
  std::vector<double> blue = band_values(picture.get(), 3);
  auto at = [](int x, int y) { return static_cast<std::size_t>(y) * 256 + x; };
  auto light = [&](std::size_t k) { return red[k] + green[k] + blue[k]; };
  std::size_t top = at(128, 128);
  EXPECT_GT(red[top], 180);
  EXPECT_GT(green[top], 180);
  EXPECT_GT(blue[top], 180);
  for (std::size_t corner : {at(3, 3), at(252, 3), at(3, 252), at(252, 252)}) {
    EXPECT_GT(green[corner], red[corner]);
    EXPECT_GT(green[corner], blue[corner]);
  }
  EXPECT_GT(light(at(90, 90)), light(at(166, 166)) + 60);
}

// Non-finite heights are holes in the picture, not a spreading stain.
TEST(Preview, NonFiniteHeightsAreSmallHoles) {
  ScratchDirectory scratch;
  std::string file = scratch.write("holes.hf", hf_grid(16, [](int x, int y) {
                                     if (x == 3 && y == 3) return kNaN;
                                     if (x == 12 && y == 12) return kInf;
                                     return static_cast<float>(x + y);
                                   }));
  std::string png = scratch.path() + "/holes.png";
  ASSERT_EQ(run({"--preview", png, file}).status, kStatusSuccess);
  DatasetHandle picture = open_written(png);
  ASSERT_TRUE(picture);
  std::vector<double> green = band_values(picture.get(), 2);
  std::size_t black = 0;
  for (double value : green) black += value == 0;
  // Two cells of 16 x 16, each 16 x 16 pixels at 256: 512 pixels.
  EXPECT_GT(black, 200u);
  EXPECT_LT(black, 1200u);
  EXPECT_EQ(green[static_cast<std::size_t>(3 * 16 + 8) * 256 + 3 * 16 + 8], 0);
  EXPECT_EQ(green[static_cast<std::size_t>(12 * 16 + 8) * 256 + 12 * 16 + 8], 0);
}

bool same_float(double a, float b) {
  float x = static_cast<float>(a);
  return std::memcmp(&x, &b, 4) == 0 || (std::isnan(x) && std::isnan(b));
}

std::vector<float> export_heights() {
  return {1.5f, -0.0f, 3.0e-7f, 123456.789f, -98765.4321f, 0.1f, 2.7182817f, 1e30f, -1e-30f};
}

// The heights of `name` exported from a 3 x 3 grid and read back by GDAL.
std::vector<double> exported(const std::vector<float>& heights, const char* name) {
  ScratchDirectory scratch;
  std::string file = scratch.write("a.hf", hf_bytes(3, heights));
  std::string out = scratch.path() + "/" + name;
  RunResult result = run({"--export", out, file});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, kStatusSuccess);
  DatasetHandle raster = open_written(out);
  if (!raster) {
    ADD_FAILURE() << "GDAL cannot open " << name;
    return {};
  }
  EXPECT_EQ(GDALGetRasterXSize(raster.get()), 3);
  GDALRasterBandH band = GDALGetRasterBand(raster.get(), 1);
  EXPECT_EQ(GDALGetRasterDataType(band), GDT_Float32);
  int has = 0;
  GDALGetRasterScale(band, &has);
  EXPECT_FALSE(has);
  GDALGetRasterOffset(band, &has);
  EXPECT_FALSE(has);
  GDALGetRasterNoDataValue(band, &has);
  EXPECT_FALSE(has);
  return band_values(raster.get(), 1);
}

// Float32 formats take the heights unchanged, first row first, without a
// scale, offset or nodata value that would change them on the way back.
TEST(Export, Float32FormatsKeepEveryHeight) {
  std::vector<float> heights = export_heights();
  heights[4] = kNaN;
  for (const char* name : {"a.tif", "a.asc", "a.TIFF"}) {
    SCOPED_TRACE(name);
    std::vector<double> values = exported(heights, name);
    ASSERT_EQ(values.size(), heights.size());
    for (std::size_t k = 0; k < heights.size(); ++k) {
      EXPECT_TRUE(same_float(values[k], heights[k])) << k << ": " << values[k];
    }
  }
}

// GeoTIFF keeps infinities; GDAL reads the "inf" of an ASCII grid back as
// the largest float, so that export is refused after reading it back, and
// nothing of it is left.
TEST(Export, InfinitiesStayInGeoTiffOnly) {
  std::vector<float> heights = export_heights();
  heights[5] = -kInf;
  heights[6] = kInf;
  std::vector<double> tiff = exported(heights, "a.tif");
  ASSERT_EQ(tiff.size(), 9u);
  EXPECT_EQ(tiff[5], -kInf);
  EXPECT_EQ(tiff[6], kInf);
  ScratchDirectory scratch;
  std::string file = scratch.write("a.hf", hf_bytes(3, heights));
  std::string out = scratch.path() + "/a.asc";
  RunResult result = run({"--export", out, file});
  EXPECT_EQ(result.err,
            "hfinfo: " + out +
                ": reads back otherwise than the heights: row 2 column 3 gives "
                "-3.4028234663852886e+38 for -inf as float32 AAIGrid; a float32 GeoTIFF keeps "
                "every height; nothing written\n");
  EXPECT_EQ(result.status, kStatusFailure);
  std::size_t files = 0;
  for (auto& entry : std::filesystem::directory_iterator(scratch.path())) files += entry.exists();
  EXPECT_EQ(files, 1u);  // the .hf file alone
}

// The refusal names the form the heights were written in: a scaled 16-bit
// PNG is no float32 GeoTIFF, and a GeoTIFF that failed is no way out.
TEST(Export, ReadBackProblemNamesTheFormWritten) {
  ExportScaling png;
  png.scaled = true;
  png.top = 65535;
  png.scale = 0.5;
  png.offset = 100;
  EXPECT_EQ(read_back_problem("PNG", png, 1, 2, 7, 110),
            "reads back otherwise than the heights: row 2 column 3 gives 7 (height 103.5) for 110 "
            "as 16-bit PNG scaled by 0.5, more than half a step off; a float32 GeoTIFF keeps "
            "every height; nothing written");
  png.top = 255;
  EXPECT_NE(read_back_problem("BMP", png, 0, 0, 7, 110).find(" as 8-bit BMP scaled by 0.5,"),
            std::string::npos);
  EXPECT_EQ(read_back_problem("GTiff", ExportScaling{}, 0, 0, 1, 2),
            "reads back otherwise than the heights: row 1 column 1 gives 1 for 2 as float32 GTiff; "
            "nothing written");
}

std::string shortest(double value) {
  char text[40];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

struct ScaledCase {
  const char* name;
  const char* file;
  GDALDataType type;
  int top;
  bool lossy;  // a format that loses more than half a step: only with --lossy
};

void PrintTo(const ScaledCase& c, std::ostream* os) { *os << c.name; }

class ScaledExportTest : public ::testing::TestWithParam<ScaledCase> {};

// Integer formats get lowest..highest on 0..top, with the scale and offset
// that give the heights back (to half a step) said on standard output and
// stored as the band's.
TEST_P(ScaledExportTest, MapsTheRangeOntoTheIntegers) {
  const ScaledCase& c = GetParam();
  ScratchDirectory scratch;
  std::vector<float> heights = export_heights();
  heights[7] = 500;
  std::string file = scratch.write("a.hf", hf_bytes(3, heights));
  std::string out = scratch.path() + "/" + c.file;
  std::vector<std::string> args = {"--export", out, file};
  if (c.lossy) {
    EXPECT_EQ(run(args).status, kStatusFailure);
    args.push_back("--lossy");
  }
  RunResult result = run(args);
  EXPECT_EQ(result.err, "");
  ASSERT_EQ(result.status, kStatusSuccess);
  double scale = (123456.789f - double{-98765.4321f}) / c.top;
  double offset = -98765.4321f;
  std::string said = out + ": heights -98765.43 to 123456.79 as 0 to " + std::to_string(c.top) +
                     ": height = value x " + shortest(scale) + " + " + shortest(offset) + "\n";
  DatasetHandle raster = open_written(out);
  ASSERT_TRUE(raster);
  GDALRasterBandH band = GDALGetRasterBand(raster.get(), 1);
  EXPECT_EQ(GDALGetRasterDataType(band), c.type);
  EXPECT_DOUBLE_EQ(GDALGetRasterScale(band, nullptr), scale);
  EXPECT_DOUBLE_EQ(GDALGetRasterOffset(band, nullptr), offset);
  std::vector<double> values = band_values(raster.get(), 1);
  ASSERT_EQ(values.size(), heights.size());
  EXPECT_EQ(values[4], 0);
  EXPECT_EQ(values[3], c.top);
  double largest = 0;
  for (std::size_t k = 0; k < heights.size(); ++k) {
    EXPECT_EQ(values[k], std::round(values[k]));
    EXPECT_NEAR(values[k] * scale + offset, heights[k], scale / 2 * (1 + 1e-9)) << k;
    largest = std::max(largest, std::abs(values[k] * scale + offset - double{heights[k]}));
  }
  if (c.lossy) said += out + ": written with --lossy: largest error " + shortest(largest) + "\n";
  EXPECT_EQ(result.out, said);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ScaledExportTest,
    ::testing::Values(ScaledCase{"png_16_bit", "a.png", GDT_UInt16, 65535, false},
                      ScaledCase{"pgm_16_bit", "a.pgm", GDT_UInt16, 65535, false},
                      ScaledCase{"bmp_8_bit", "a.bmp", GDT_Byte, 255, true}),
    case_name);

// A grid of one height, small or far beyond 1, maps to zeros with scale 1.
TEST(Export, AnEvenGridMapsToZero) {
  for (float height : {7.0f, -2.5e30f}) {
    ScratchDirectory scratch;
    std::string file = scratch.write("a.hf", hf_bytes(2, {height, height, height, height}));
    std::string out = scratch.path() + "/a.png";
    RunResult result = run({"--export", out, file});
    char digits[32];
    std::string text(digits, std::to_chars(digits, digits + sizeof digits, height).ptr);
    EXPECT_EQ(result.out, out + ": heights " + text + " to " + text +
                              " as 0 to 65535: height = value x 1 + " + shortest(height) + "\n");
    ASSERT_EQ(result.status, kStatusSuccess);
    DatasetHandle raster = open_written(out);
    ASSERT_TRUE(raster);
    EXPECT_EQ(band_values(raster.get(), 1), std::vector<double>(4, 0));
  }
}

// GDAL scales in single precision: 25.641655 on -1.8..30.060625 is step
// 56445.498, which it rounds up. Taken as the half step it nearly is, the
// export is written (a sea-temperature grid of a public data set did this).
TEST(Export, SinglePrecisionRoundingIsNoLoss) {
  ScratchDirectory scratch;
  const std::vector<float> heights = {-1.8f, 30.060625f, 25.641655f, 0};
  std::string file = scratch.write("a.hf", hf_bytes(2, heights));
  std::string out = scratch.path() + "/a.png";
  RunResult result = run({"--export", out, file});
  EXPECT_EQ(result.err, "");
  ASSERT_EQ(result.status, kStatusSuccess);
  DatasetHandle raster = open_written(out);
  ASSERT_TRUE(raster);
  std::vector<double> values = band_values(raster.get(), 1);
  ASSERT_EQ(values.size(), 4u);
  const double scale = (double{30.060625f} - double{-1.8f}) / 65535;
  EXPECT_NEAR(values[2], 56445.498, 0.51);
  EXPECT_NEAR(values[2] * scale + double{-1.8f}, 25.641655f, scale * 0.532);
}

// Formats of two files (ENVI and EHdr: the heights and a header beside
// them) are written whole, each file under its own name, and nothing of
// the staging is left.
TEST(Export, SideFilesComeAlong) {
  for (const char* format : {"ENVI", "EHdr"}) {
    SCOPED_TRACE(format);
    ScratchDirectory scratch;
    std::string file = scratch.write("a.hf", hf_bytes(2, {1.5f, -2, kNaN, 1e30f}));
    std::string out = scratch.path() + "/grid.bil";
    RunResult result = run({"--export", out, "--format", format, file});
    EXPECT_EQ(result.err, "");
    ASSERT_EQ(result.status, kStatusSuccess);
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(scratch.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], "a.hf");
    EXPECT_EQ(names[1], "grid.bil");
    EXPECT_EQ(names[2], "grid.hdr");
    DatasetHandle raster = open_written(out);
    ASSERT_TRUE(raster);
    std::vector<double> values = band_values(raster.get(), 1);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0], 1.5);
    EXPECT_EQ(values[1], -2);
    EXPECT_TRUE(std::isnan(values[2]));
    EXPECT_EQ(values[3], 1e30f);
  }
}

TEST(Export, AFormatIsChosenByName) {
  ScratchDirectory scratch;
  std::string file = scratch.write("a.hf", hf_bytes(1, {2.5f}));
  std::string out = scratch.path() + "/grid.txt";
  ASSERT_EQ(run({"--export", out, "--format", "AAIGrid", file}).status, kStatusSuccess);
  DatasetHandle raster = open_written(out);
  ASSERT_TRUE(raster);
  EXPECT_STREQ(GDALGetDriverShortName(GDALGetDatasetDriver(raster.get())), "AAIGrid");
}

// {F} replaced by the .hf file's path, {O} by the output's.
std::string placed(std::string text, const std::string& file, const std::string& out) {
  for (std::size_t at; (at = text.find("{O}")) != std::string::npos;) text.replace(at, 3, out);
  return replaced(text, file);
}

struct RefusalCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> args;  // {O}: the output's path, {F}: the .hf file's
  const char* err;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, WritesNothing) {
  const RefusalCase& c = GetParam();
  ScratchDirectory scratch;
  std::string file = scratch.write("a.hf", c.bytes);
  std::string out = scratch.path() + "/out";
  std::vector<std::string> args;
  for (const std::string& arg : c.args) args.push_back(placed(arg, file, out));
  RunResult result = run(args);
  EXPECT_EQ(result.err, placed(c.err, file, out));
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, kStatusFailure);
  std::size_t files = 0;
  for (auto& entry : std::filesystem::directory_iterator(scratch.path())) files += entry.exists();
  EXPECT_EQ(files, 1u);  // the .hf file alone
}

INSTANTIATE_TEST_SUITE_P(
    Exports, RefusalTest,
    ::testing::Values(
        RefusalCase{"truncated_preview",
                    hf_bytes(2, {1, 2, 3}),
                    {"--preview", "{O}.png", "{F}"},
                    "hfinfo: {F}: truncated: 16 bytes, the 2 x 2 grid needs 20; nothing written\n"},
        RefusalCase{"overlong_export",
                    hf_bytes(1, {1, 2}),
                    {"--export", "{O}.tif", "{F}"},
                    "hfinfo: {F}: overlong: 12 bytes, the 1 x 1 grid needs 8; nothing written\n"},
        RefusalCase{"empty_grid",
                    hf_bytes(0, {}),
                    {"--export", "{O}.tif", "{F}"},
                    "hfinfo: {F}: the grid is empty; nothing written\n"},
        RefusalCase{"non_finite_into_integers",
                    hf_bytes(1, {kNaN}),
                    {"--export", "{O}.png", "{F}"},
                    "hfinfo: {O}.png: 1 height is not finite and cannot be scaled to integers; "
                    "export to a float32 format such as GeoTIFF (.tif)\n"},
        RefusalCase{"unknown_extension",
                    hf_bytes(1, {1}),
                    {"--export", "{O}.nosuch", "{F}"},
                    "hfinfo: {O}.nosuch: GDAL writes no raster format with the extension .nosuch; "
                    "give --format DRIVER\n"},
        RefusalCase{"no_extension",
                    hf_bytes(1, {1}),
                    {"--export", "{O}x", "{F}"},
                    "hfinfo: {O}x: no extension to choose the format by; give --format DRIVER\n"},
        RefusalCase{"unknown_driver",
                    hf_bytes(1, {1}),
                    {"--export", "{O}.tif", "--format", "NoSuchDriver", "{F}"},
                    "hfinfo: {O}.tif: GDAL has no driver named NoSuchDriver that writes rasters\n"},
        RefusalCase{"export_over_the_file_itself",
                    hf_bytes(1, {1}),
                    {"--export", "{F}", "--format", "GTiff", "{F}"},
                    "hfinfo: {F}: is the .hf file itself; nothing written\n"},
        RefusalCase{"preview_over_the_file_itself",
                    hf_bytes(1, {1}),
                    {"--preview", "{F}", "{F}"},
                    "hfinfo: {F}: is the .hf file itself; nothing written\n"},
        RefusalCase{"preview_into_a_missing_folder",
                    hf_bytes(1, {1}),
                    {"--preview", "{O}/p.png", "{F}"},
                    "hfinfo: {O}/p.png: No such file or directory\n"},
        RefusalCase{"vrt",
                    hf_bytes(1, {1}),
                    {"--export", "{O}.vrt", "{F}"},
                    "hfinfo: {O}.vrt: a VRT would only describe {F}; choose a format that holds "
                    "the heights\n"}),
    case_name);

}  // namespace
