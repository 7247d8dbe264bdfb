// libFuzzer entry: any bytes as a raster file in one of the formats the
// importer names, held in GDAL's in-memory file system. The first byte
// chooses the format, the second and third the options; the rest is the
// file. The import must end with a status, never crash, hang or leak.

#include <cpl_conv.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <gdal_frmts.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "hfimport.h"

namespace {

struct Format {
  const char* driver;
  const char* path;  // SRTM tiles are known by their name
};

const Format formats[] = {
    {"GTiff", "/vsimem/fuzz.tif"},      {"PNG", "/vsimem/fuzz.png"},
    {"PNM", "/vsimem/fuzz.pgm"},        {"AAIGrid", "/vsimem/fuzz.asc"},
    {"SRTMHGT", "/vsimem/N00E000.hgt"},
};

// Only the drivers of the formats above are registered: the run stays fast
// and on topic, and the importer keeps a set that its caller chose.
void register_fuzzed_drivers() {
  GDALRegister_GTiff();
  GDALRegister_PNG();
  GDALRegister_PNM();
  GDALRegister_AAIGrid();
  GDALRegister_SRTMHGT();
  CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");  // no .aux.xml lookups
  CPLSetConfigOption("GDAL_DISABLE_READDIR_ON_OPEN", "EMPTY_DIR");
  CPLSetErrorHandler(CPLQuietErrorHandler);
  hfimport::leave_descriptor_2();  // a crash's report must be seen
}

// Huge rasters declared by a few header bytes are valid input but would
// spend the fuzzing time writing to /dev/null; so would blocks of gigabytes
// (the importer allows a block up to half the machine's memory, beyond the
// fuzzer's allocation limit).
bool small_enough(const char* path) {
  GDALDatasetH dataset = GDALOpen(path, GA_ReadOnly);
  if (dataset == nullptr) return true;  // the importer reports it
  long long cells =
      static_cast<long long>(GDALGetRasterXSize(dataset)) * GDALGetRasterYSize(dataset);
  bool small = cells <= (1 << 20);
  // A pixel-interleaved block holds every band: counted as if all were.
  int bands = GDALGetRasterCount(dataset);
  for (int band = 1; small && band <= bands; ++band) {
    GDALRasterBandH handle = GDALGetRasterBand(dataset, band);
    int block_width = 0;
    int block_height = 0;
    GDALGetBlockSize(handle, &block_width, &block_height);
    long long block_bytes = static_cast<long long>(block_width) * block_height *
                            GDALGetDataTypeSizeBytes(GDALGetRasterDataType(handle)) * bands;
    small = block_bytes <= (256LL << 20);
  }
  GDALClose(dataset);
  return small;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (register_fuzzed_drivers(), true);
  (void)ready;
  if (size < 3) return 0;
  const Format& format = formats[data[0] % (sizeof formats / sizeof formats[0])];
  const std::uint8_t choice = data[1];
  const std::uint8_t grid = data[2];
  // GDAL owns no copy: the bytes stay the caller's (bTakeOwnership false).
  VSILFILE* file = VSIFileFromMemBuffer(format.path, const_cast<GByte*>(data + 3), size - 3, FALSE);
  if (file == nullptr) return 0;
  VSIFCloseL(file);

  std::vector<std::string> args = {"--quiet"};
  const char* kinds[] = {"nearest", "bilinear", "cubic", "average"};
  args.insert(args.end(), {"--resample", kinds[choice & 3]});
  if (choice & 4) args.push_back("--flip");
  if (choice & 8) args.insert(args.end(), {"--size", std::to_string(grid % 64 + 1)});
  if (choice & 16) args.insert(args.end(), {"--scale", "-0.5", "--offset", "3"});
  if (choice & 32) args.insert(args.end(), {"--nodata-fill", "-7"});
  if (choice & 64) args.insert(args.end(), {"--band", std::to_string(grid % 4 + 1)});
  args.push_back(format.path);

  if (small_enough(format.path)) {
    std::FILE* out = std::fopen("/dev/null", "wb");
    std::FILE* err = std::fopen("/dev/null", "wb");
    hfimport::run_hfimport(args, out, err);
    std::fclose(out);
    std::fclose(err);
  }
  VSIUnlink(format.path);
  return 0;
}
