// hfimport on rasters that name what they should not: sources outside the
// raster's folder (absolute, "../", a symlink leading out, /proc), devices
// and FIFOs, each made here in a scratch folder. Every case asserts the
// message, the status, that no height was written on standard output and
// that the scratch folder holds afterwards what it held before; each run is
// a child process under bounds of time and memory (bounded_run.h).
#include <cpl_error.h>
#include <cpl_vsi.h>
#include <fcntl.h>
#include <gdal.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bounded_run.h"
#include "hfimport.h"
#include "hfimport_test_support.h"
#include "path_guard.h"

namespace hfimport {

namespace {

RunResult run(const std::vector<std::string>& args) {
  return bounded_run([&](std::FILE* out, std::FILE* err) { return run_hfimport(args, out, err); });
}

// A 2 x 2 ESRI ASCII grid of heights 1 to 4.
const char* const kGrid = "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2\n3 4\n";

std::string vrt_with_source(const std::string& source) {
  return "<VRTDataset rasterXSize=\"2\" rasterYSize=\"2\"><VRTRasterBand dataType=\"Float32\" "
         "band=\"1\"><SimpleSource><SourceFilename>" +
         source +
         "</SourceFilename><SourceBand>1</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>";
}

std::string vrt_with_relative_source(const std::string& source) {
  return "<VRTDataset rasterXSize=\"2\" rasterYSize=\"2\"><VRTRasterBand dataType=\"Float32\" "
         "band=\"1\"><SimpleSource><SourceFilename relativeToVRT=\"1\">" +
         source +
         "</SourceFilename><SourceBand>1</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>";
}

std::set<std::string> listing(const std::string& folder) {
  std::set<std::string> names;
  for (auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    names.insert(entry.path().string() + " " +
                 std::to_string(entry.is_regular_file() ? entry.file_size() : 0));
  }
  return names;
}

struct PathCase {
  const char* name;
  // Makes, in the scratch folder {D}, the raster the run reads: in/r.vrt
  // unless the case names another. A grid outside "in/" is at {D}/out.asc.
  std::function<void(const ScratchDirectory&)> setup;
  std::vector<std::string> args;  // {D}: the scratch folder
  const char* err;                // {D} as above
  int status;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

std::string placed(std::string text, const std::string& folder) {
  for (std::size_t at; (at = text.find("{D}")) != std::string::npos;) text.replace(at, 3, folder);
  return text;
}

void outside_grid(const ScratchDirectory& scratch) {
  std::filesystem::create_directory(scratch.path() + "/in");
  scratch.write("out.asc", kGrid);
}

class PathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathTest, ReadsOnlyInsideTheRastersFolder) {
  const PathCase& c = GetParam();
  ScratchDirectory scratch;
  ASSERT_TRUE(scratch.ok());
  c.setup(scratch);
  std::set<std::string> before = listing(scratch.path());
  std::vector<std::string> args;
  for (const std::string& arg : c.args) args.push_back(placed(arg, scratch.path()));
  RunResult result = run(args);
  EXPECT_EQ(result.err, placed(c.err, scratch.path()));
  EXPECT_EQ(result.status, c.status);
  if (c.status != 0) {
    EXPECT_LE(result.out.size(), 4u);  // the grid size at most: no height read from there
  } else {
    EXPECT_EQ(hf_heights(result.out), (std::vector<float>{1, 2, 3, 4}));
  }
  EXPECT_EQ(listing(scratch.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathTest,
    ::testing::Values(
        PathCase{"absolute_path_outside",
                 [](const ScratchDirectory& s) {
                   outside_grid(s);
                   s.write("in/r.vrt", vrt_with_source(s.path() + "/out.asc"));
                 },
                 {"{D}/in/r.vrt"},
                 "hfimport: {D}/in/r.vrt: it names {D}/out.asc, outside the raster's folder; not "
                 "read (--allow-outside-paths reads it)\n",
                 1},
        PathCase{"absolute_path_allowed",
                 [](const ScratchDirectory& s) {
                   outside_grid(s);
                   s.write("in/r.vrt", vrt_with_source(s.path() + "/out.asc"));
                 },
                 {"--allow-outside-paths", "{D}/in/r.vrt"},
                 "",
                 0},
        PathCase{"dot_dot_path",
                 [](const ScratchDirectory& s) {
                   outside_grid(s);
                   s.write("in/r.vrt", vrt_with_relative_source("../out.asc"));
                 },
                 {"{D}/in/r.vrt"},
                 "hfimport: {D}/in/r.vrt: it names {D}/in/../out.asc, outside the raster's "
                 "folder; not read (--allow-outside-paths reads it)\n",
                 1},
        PathCase{"symlink_leading_out",
                 [](const ScratchDirectory& s) {
                   outside_grid(s);
                   std::filesystem::create_symlink("../out.asc", s.path() + "/in/link.asc");
                   s.write("in/r.vrt", vrt_with_relative_source("link.asc"));
                 },
                 {"{D}/in/r.vrt"},
                 "hfimport: {D}/in/r.vrt: it names {D}/in/link.asc, outside the raster's "
                 "folder; not read (--allow-outside-paths reads it)\n",
                 1},
        PathCase{"source_inside",
                 [](const ScratchDirectory& s) {
                   std::filesystem::create_directories(s.path() + "/in/sub");
                   s.write("in/sub/g.asc", kGrid);
                   s.write("in/r.vrt", vrt_with_relative_source("sub/g.asc"));
                 },
                 {"{D}/in/r.vrt"},
                 "",
                 0},
        PathCase{"proc_file",
                 [](const ScratchDirectory& s) {
                   std::filesystem::create_directory(s.path() + "/in");
                   s.write("in/r.vrt", vrt_with_source("/proc/self/environ"));
                 },
                 {"{D}/in/r.vrt"},
                 "hfimport: {D}/in/r.vrt: it names /proc/self/environ, outside the raster's "
                 "folder; not read (--allow-outside-paths reads it)\n",
                 1},
        PathCase{"fifo_source_inside",
                 [](const ScratchDirectory& s) {
                   std::filesystem::create_directory(s.path() + "/in");
                   ASSERT_EQ(::mkfifo((s.path() + "/in/f.asc").c_str(), 0644), 0);
                   s.write("in/r.vrt", vrt_with_relative_source("f.asc"));
                 },
                 {"--allow-outside-paths", "{D}/in/r.vrt"},
                 "hfimport: {D}/in/r.vrt: it names {D}/in/f.asc, not a regular file; not read\n",
                 1},
        PathCase{"device_source",
                 [](const ScratchDirectory& s) {
                   std::filesystem::create_directory(s.path() + "/in");
                   s.write("in/r.vrt", vrt_with_source("/dev/zero"));
                 },
                 {"--allow-outside-paths", "{D}/in/r.vrt"},
                 "hfimport: {D}/in/r.vrt: it names /dev/zero, not a regular file; not read\n",
                 1},
        PathCase{"fifo_named",
                 [](const ScratchDirectory& s) {
                   ASSERT_EQ(::mkfifo((s.path() + "/f.asc").c_str(), 0644), 0);
                 },
                 {"{D}/f.asc"},
                 "hfimport: {D}/f.asc: not a regular file\n",
                 1},
        PathCase{"database_source",
                 [](const ScratchDirectory& s) {
                   std::filesystem::create_directory(s.path() + "/in");
                   s.write("in/r.vrt", vrt_with_source("PG:dbname=dem host=/run/postgresql"));
                 },
                 {"--allow-network", "{D}/in/r.vrt"},
                 "hfimport: {D}/in/r.vrt: it names PG:dbname=dem host=/run/postgresql, a "
                 "server's connection string; not read\n",
                 1},
        PathCase{"dap_source",
                 [](const ScratchDirectory& s) {
                   std::filesystem::create_directory(s.path() + "/in");
                   s.write("in/r.vrt",
                           vrt_with_source("NETCDF:&quot;http://127.0.0.1:9/d.nc&quot;:z"));
                 },
                 {"{D}/in/r.vrt"},
                 "hfimport: {D}/in/r.vrt: it names a network path (NETCDF:\"http://127.0.0.1:9/"
                 "d.nc\":z); a raster's sources are never read from the network, only a raster "
                 "named on the command line with --allow-network\n",
                 1},
        PathCase{"device_named",
                 [](const ScratchDirectory&) {},
                 {"/dev/zero"},
                 "hfimport: /dev/zero: not a regular file\n",
                 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A netCDF file of two variables is no raster of its own: the run lists
// the variables in the form that names one, and the form reads it.
TEST(Variables, AFileOfSeveralIsListed) {
  ScratchDirectory scratch;
  ASSERT_TRUE(scratch.ok());
  if (GDALGetDriverCount() == 0) GDALAllRegister();
  GDALDriverH netcdf = GDALGetDriverByName("netCDF");
  if (netcdf == nullptr) GTEST_SKIP() << "GDAL without netCDF";
  const std::string file = scratch.path() + "/two.nc";
  GDALDatasetH made = GDALCreateMultiDimensional(netcdf, file.c_str(), nullptr, nullptr);
  ASSERT_NE(made, nullptr) << CPLGetLastErrorMsg();
  GDALGroupH root = GDALDatasetGetRootGroup(made);
  GDALDimensionH dimensions[2] = {
      GDALGroupCreateDimension(root, "y", nullptr, nullptr, 2, nullptr),
      GDALGroupCreateDimension(root, "x", nullptr, nullptr, 2, nullptr)};
  GDALExtendedDataTypeH type = GDALExtendedDataTypeCreate(GDT_Float32);
  for (const char* name : {"height", "depth"}) {
    GDALMDArrayH array = GDALGroupCreateMDArray(root, name, 2, dimensions, type, nullptr);
    ASSERT_NE(array, nullptr) << CPLGetLastErrorMsg();
    const GUInt64 start[2] = {0, 0};
    const size_t count[2] = {2, 2};
    const float heights[] = {1, 2, 3, 4};
    EXPECT_TRUE(GDALMDArrayWrite(array, start, count, nullptr, nullptr, type, heights, heights,
                                 sizeof heights));
    GDALMDArrayRelease(array);
  }
  GDALExtendedDataTypeRelease(type);
  for (GDALDimensionH dimension : dimensions) GDALDimensionRelease(dimension);
  GDALGroupRelease(root);
  GDALClose(made);
  RunResult result = run({file});
  EXPECT_EQ(result.status, 1);
  const std::string said = "hfimport: " + file +
                           ": it holds 2 variables and no band of its own; name the one to "
                           "import as GDAL does:\n  NETCDF:\"" +
                           file + "\":";
  ASSERT_EQ(result.err.rfind(said, 0), 0u) << result.err;
  std::string first = result.err.substr(result.err.find("\n  ") + 3);
  first = first.substr(0, first.find("  ("));
  RunResult one = run({first});
  ASSERT_EQ(one.status, 0) << first << ": " << one.err;
  EXPECT_EQ(hf_heights(one.out).size(), 4u);
}

// A library under GDAL that writes to the error stream itself (HDF5's
// error stack for a damaged file) is heard through the program's messages,
// and not at all with --quiet.
TEST(LibraryText, GoesThroughTheProgramsMessages) {
  ScratchDirectory scratch;
  ASSERT_TRUE(scratch.ok());
  std::string bytes = "\x89HDF\r\n\x1a\n";
  bytes += std::string(2000, '\xff');
  std::string file = scratch.write("bad.h5", bytes);
  RunResult said = run({file});
  EXPECT_EQ(said.status, 1);
  EXPECT_NE(said.err.find("hfimport: " + file + ": HDF5-DIAG: "), std::string::npos) << said.err;
  RunResult quiet = run({"--quiet", file});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.err.find("HDF5"), std::string::npos) << quiet.err;
}

// A netCDF-4 file of a 64 x 64 grid in deflated chunks, made by GDAL.
bool make_deflated_netcdf(const std::string& file) {
  const int n = 64;
  GDALDatasetH grid = GDALCreate(GDALGetDriverByName("MEM"), "", n, n, 1, GDT_Float32, nullptr);
  if (grid == nullptr) return false;
  std::vector<float> heights(n * n);
  unsigned seed = 1;
  for (float& height : heights) {
    seed = seed * 1103515245 + 12345;
    height = static_cast<float>(seed >> 16 & 1023);  // not to be squeezed to nothing
  }
  bool written = GDALRasterIO(GDALGetRasterBand(grid, 1), GF_Write, 0, 0, n, n, heights.data(), n,
                              n, GDT_Float32, 0, 0) == CE_None;
  const char* options[] = {"FORMAT=NC4", "COMPRESS=DEFLATE", nullptr};
  GDALDatasetH made = GDALCreateCopy(GDALGetDriverByName("netCDF"), file.c_str(), grid, FALSE,
                                     const_cast<char**>(options), nullptr, nullptr);
  GDALClose(grid);
  if (made == nullptr) return false;
  GDALClose(made);
  return written;
}

// HDF5 writes its error stack itself when a chunk fails to inflate while
// rows are read (not only while the file is opened): a netCDF-4 file of
// deflated chunks, its chunks (the file's tail) damaged here, read through
// the HDF5 driver. The file is made in a child process: the netCDF library
// turns HDF5's own messages off for the process that uses it.
TEST(LibraryText, WhileRowsAreRead) {
  ScratchDirectory scratch;
  ASSERT_TRUE(scratch.ok());
  if (GDALGetDriverCount() == 0) GDALAllRegister();
  if (GDALGetDriverByName("netCDF") == nullptr || GDALGetDriverByName("HDF5") == nullptr) {
    GTEST_SKIP() << "GDAL without netCDF or HDF5";
  }
  const std::string file = scratch.path() + "/deflated.nc";
  RunResult made =
      bounded_run([&](std::FILE*, std::FILE*) { return make_deflated_netcdf(file) ? 0 : 1; });
  ASSERT_EQ(made.status, 0) << made.err;
  StreamHandle stream = open_stream(file.c_str(), "rb");
  ASSERT_TRUE(stream);
  std::string bytes = read_stream(stream.get());
  ASSERT_GT(bytes.size(), 8000u);
  for (std::size_t k = bytes.size() * 6 / 10; k < bytes.size(); ++k) bytes[k] ^= 0x55;
  scratch.write("deflated.nc", bytes);
  const std::string raster = "HDF5:\"" + file + "\"://Band1";
  RunResult said = run({raster});
  EXPECT_EQ(said.status, 1);
  EXPECT_NE(said.err.find("hfimport: " + raster + ": HDF5-DIAG: "), std::string::npos) << said.err;
  EXPECT_NE(said.err.find("H5Dread"), std::string::npos) << said.err;  // a read, not the open
  RunResult quiet = run({"--quiet", raster});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.err.find("HDF5-DIAG"), std::string::npos) << quiet.err;
  EXPECT_NE(quiet.err.find("hfimport: " + raster + ": "), std::string::npos) << quiet.err;
}

// A raster fetched from the network has no local folder: no local file
// may be read on its say-so. Outside a run the guard lets everything by.
TEST(LocalPaths, NothingLocalForARemoteRaster) {
  ScratchDirectory scratch;
  ASSERT_TRUE(scratch.ok());
  std::string file = scratch.write("g.asc", kGrid);
  {
    LocalPathScope scope(raster_folder("/vsicurl/http://127.0.0.1:9/a.vrt"), false);
    VSILFILE* opened = VSIFOpenL(file.c_str(), "rb");
    EXPECT_EQ(opened, nullptr);
    if (opened != nullptr) VSIFCloseL(opened);
    EXPECT_EQ(refused_local_path(), file);
  }
  VSILFILE* opened = VSIFOpenL(file.c_str(), "rb");
  EXPECT_NE(opened, nullptr);
  if (opened != nullptr) VSIFCloseL(opened);
  EXPECT_EQ(refused_local_path(), "");
}

// The folder a raster's sources are held to, under the spellings GDAL
// takes: a driver's connection string, a /vsi chain, a missing file, and
// none at all for a URL (no local file may then be read).
TEST(RasterFolder, FoundUnderEverySpelling) {
  ScratchDirectory scratch;
  ASSERT_TRUE(scratch.ok());
  std::filesystem::create_directory(scratch.path() + "/in");
  scratch.write("in/a.nc", "x");
  std::string folder = std::filesystem::canonical(scratch.path() + "/in").string();
  const std::string nc = scratch.path() + "/in/a.nc";
  EXPECT_EQ(raster_folder(nc), folder);
  EXPECT_EQ(raster_folder("NETCDF:\"" + nc + "\":z"), folder);
  EXPECT_EQ(raster_folder("HDF5:" + nc + "://z"), folder);
  EXPECT_EQ(raster_folder("/vsizip/" + nc + "/b.tif"), folder);
  EXPECT_EQ(raster_folder("/vsigzip/" + nc), folder);
  EXPECT_EQ(raster_folder(scratch.path() + "/in/missing.tif"), folder);
  EXPECT_EQ(raster_folder("/vsicurl/http://127.0.0.1:9/a.vrt"), "");
}

}  // namespace

}  // namespace hfimport
