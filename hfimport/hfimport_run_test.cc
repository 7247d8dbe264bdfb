// Whole runs in-process on rasters made here through GDAL (in its in-memory
// file system) or taken from the golden cases: reading in strips, flipping,
// SRTM tiles, failed writes and a terminal as output. Small exact cases
// are golden cases under tests/cases/hfimport.
#include "hfimport.h"

#include <arpa/inet.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <fcntl.h>
#include <gdal.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "hfimport_test_support.h"

namespace hfimport {

namespace {

RunResult run_to(const std::vector<std::string>& args, std::FILE* out) {
  StreamHandle err = temporary_stream();
  int status = run_hfimport(args, out, err.get());
  return RunResult{"", read_stream(err.get()), status};
}

RunResult run(const std::vector<std::string>& args) {
  StreamHandle out = temporary_stream();
  RunResult result = run_to(args, out.get());
  result.out = read_stream(out.get());
  return result;
}

// The run with a pipe as output, which cannot be written out of order.
RunResult run_into_pipe(const std::vector<std::string>& args) {
  int ends[2] = {-1, -1};
  if (pipe(ends) != 0) return RunResult{"", "no pipe", -1};
  std::string received;
  std::thread reader([&received, from = ends[0]] {
    char chunk[65536];
    ssize_t got = 0;
    while ((got = read(from, chunk, sizeof chunk)) > 0) received.append(chunk, got);
    close(from);
  });
  StreamHandle out(fdopen(ends[1], "w"));
  RunResult result = run_to(args, out.get());
  out.reset();  // the reader sees the end
  reader.join();
  result.out = received;
  return result;
}

// A one-band raster of `width` x `height` cells of `value(x, y)`, written by
// `driver` to `path` (a /vsimem/ path keeps it in memory).
void make_raster(const std::string& path, const char* driver, int width, int height,
                 GDALDataType type, const std::function<double(int, int)>& value,
                 const double* geo_transform = nullptr) {
  if (GDALGetDriverCount() == 0) GDALAllRegister();
  GDALDatasetH memory = GDALCreate(GDALGetDriverByName("MEM"), "", width, height, 1, type, nullptr);
  GDALRasterBandH band = GDALGetRasterBand(memory, 1);
  std::vector<double> row(width);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) row[x] = value(x, y);
    ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, y, width, 1, row.data(), width, 1, GDT_Float64, 0, 0),
              CE_None);
  }
  if (geo_transform != nullptr) GDALSetGeoTransform(memory, const_cast<double*>(geo_transform));
  GDALDatasetH copy = GDALCreateCopy(GDALGetDriverByName(driver), path.c_str(), memory, FALSE,
                                     nullptr, nullptr, nullptr);
  ASSERT_NE(copy, nullptr) << CPLGetLastErrorMsg();
  GDALClose(copy);
  GDALClose(memory);
}

double wave(int x, int y) { return 100 * std::sin(x / 37.0) * std::cos(y / 23.0) + 0.001 * x; }

// The grid as one GDAL read of the whole raster, resampled to size x size.
std::vector<float> whole_read(const std::string& path, int size, GDALRIOResampleAlg resampling) {
  GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
  GDALRasterIOExtraArg extra;
  INIT_RASTERIO_EXTRA_ARG(extra);
  extra.eResampleAlg = resampling;
  std::vector<double> values(static_cast<std::size_t>(size) * size);
  EXPECT_EQ(GDALRasterIOEx(GDALGetRasterBand(dataset, 1), GF_Read, 0, 0,
                           GDALGetRasterXSize(dataset), GDALGetRasterYSize(dataset), values.data(),
                           size, size, GDT_Float64, 0, 0, &extra),
            CE_None);
  GDALClose(dataset);
  return std::vector<float>(values.begin(), values.end());
}

std::vector<float> flipped(const std::vector<float>& heights, int size) {
  std::vector<float> rows;
  for (int y = size - 1; y >= 0; --y) {
    rows.insert(rows.end(), heights.begin() + y * size, heights.begin() + (y + 1) * size);
  }
  return rows;
}

TEST(HfimportRun, ResamplingStripByStripMatchesOneWholeRead) {
  const std::string path = "/vsimem/hfimport_test_wave.tif";
  make_raster(path, "GTiff", 700, 500, GDT_Float32, wave);
  struct Row {
    const char* name;
    GDALRIOResampleAlg gdal;
  };
  for (Row row : {Row{"nearest", GRIORA_NearestNeighbour}, Row{"bilinear", GRIORA_Bilinear},
                  Row{"cubic", GRIORA_Cubic}, Row{"average", GRIORA_Average}}) {
    for (int size : {512, 1000, 97}) {  // 512 and 1000 take several strips
      std::vector<float> expected = whole_read(path, size, row.gdal);
      RunResult result = run({"--resample", row.name, "--size", std::to_string(size), path});
      ASSERT_EQ(result.status, 0) << result.err;
      ASSERT_EQ(hf_grid_size(result.out), size);
      EXPECT_EQ(hf_heights(result.out), expected) << row.name << " to " << size;
      RunResult flip =
          run({"--flip", "--resample", row.name, "--size", std::to_string(size), path});
      EXPECT_EQ(hf_heights(flip.out), flipped(expected, size)) << row.name << " flipped, " << size;
    }
  }
  VSIUnlink(path.c_str());
}

TEST(HfimportRun, LargeSquareRasterInStripsAndFlipped) {
  const std::string path = "/vsimem/hfimport_test_square.tif";
  const int size = 600;  // three strips
  make_raster(path, "GTiff", size, size, GDT_Float32, wave);
  std::vector<float> expected;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) expected.push_back(static_cast<float>(wave(x, y)));
  }
  RunResult result = run({path});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.size(), 4u + 4u * size * size);
  EXPECT_EQ(hf_grid_size(result.out), size);
  EXPECT_EQ(hf_heights(result.out), expected);
  // Flipped: into a file strips are placed top to bottom, into a pipe read
  // bottom to top; the bytes are the same.
  RunResult into_file = run({"--flip", path});
  EXPECT_EQ(hf_grid_size(into_file.out), size);
  EXPECT_EQ(hf_heights(into_file.out), flipped(expected, size));
  EXPECT_EQ(run_into_pipe({"--flip", path}).out, into_file.out);
  EXPECT_EQ(run_into_pipe({path}).out, result.out);
  // --size equal to the raster's own size reads it as it is.
  EXPECT_EQ(run({"--size", "600", "--resample", "cubic", path}).out, result.out);
  VSIUnlink(path.c_str());
}

// A 600 x 600 GeoTIFF at `whole`, and at `cut` the first half of its file:
// the header and the first rows' strips only.
void make_cut_raster(const std::string& whole, const std::string& cut) {
  make_raster(whole, "GTiff", 600, 600, GDT_Float32, wave);
  vsi_l_offset length = 0;
  GByte* bytes = VSIGetMemFileBuffer(whole.c_str(), &length, FALSE);
  VSILFILE* file = VSIFOpenL(cut.c_str(), "wb");
  ASSERT_EQ(VSIFWriteL(bytes, 1, length / 2, file), length / 2);
  VSIFCloseL(file);
}

TEST(HfimportRun, ReadFailureKeepsWhatWasConverted) {
  const std::string whole = "/vsimem/hfimport_test_whole.tif";
  const std::string cut = "/vsimem/hfimport_test_cut.tif";
  make_cut_raster(whole, cut);
  RunResult result = run({cut});
  EXPECT_EQ(result.status, 1);
  // GDAL's message, without the file name it repeats.
  EXPECT_EQ(result.err.rfind("hfimport: " + cut + ": band 1: ", 0), 0u) << result.err;
  EXPECT_EQ(result.err.back(), '\n');
  EXPECT_GT(result.out.size(), 4u + 4u * 600);
  EXPECT_LT(result.out.size(), 4u + 4u * 600 * 600);
  EXPECT_EQ(result.out.size() % (4 * 600), 4u);  // whole rows
  EXPECT_EQ(run({whole}).out.substr(0, result.out.size()), result.out);
  VSIUnlink(whole.c_str());
  VSIUnlink(cut.c_str());
}

// With --flip into a file the strips are placed from the end backwards; a
// read that fails on the way leaves no file of the full length behind.
TEST(HfimportRun, FailedFlipLeavesNoFullLengthFile) {
  const std::string whole = "/vsimem/hfimport_test_flip_whole.tif";
  const std::string cut = "/vsimem/hfimport_test_flip_cut.tif";
  make_cut_raster(whole, cut);
  StreamHandle out = temporary_stream();
  std::fputs("kept", out.get());  // what was there before the run stays
  RunResult result = run_to({"--flip", cut}, out.get());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.rfind("hfimport: " + cut + ": ", 0), 0u) << result.err;
  EXPECT_EQ(read_stream(out.get()), "kept");
  // A file opened for reading and writing, longer than what the run
  // wrote before failing: the bytes it did not write stay.
  std::string old_bytes(4 + 4 * 600 * 600 + 100, 'x');
  StreamHandle longer = temporary_stream();
  std::fwrite(old_bytes.data(), 1, old_bytes.size(), longer.get());
  std::rewind(longer.get());
  RunResult again = run_to({"--flip", cut}, longer.get());
  EXPECT_EQ(again.status, 1);
  std::string after = read_stream(longer.get());
  ASSERT_EQ(after.size(), old_bytes.size());
  std::size_t kept = 0;
  for (std::size_t k = 0; k < after.size(); ++k) kept += after[k] == 'x';
  EXPECT_GT(kept, after.size() / 3);  // the rows it never reached
  EXPECT_EQ(after.substr(after.size() - 100), std::string(100, 'x'));
  // Into a pipe the rows go out in order, bottom first: what was converted
  // before the failure is a prefix of the flipped grid.
  RunResult piped = run_into_pipe({"--flip", cut});
  EXPECT_EQ(piped.status, 1);
  EXPECT_LT(piped.out.size(), 4u + 4u * 600 * 600);
  VSIUnlink(whole.c_str());
  VSIUnlink(cut.c_str());
}

// Bytes this process has read so far through read(2) and its kin.
long long bytes_read_so_far() {
  std::FILE* io = std::fopen("/proc/self/io", "r");
  if (io == nullptr) return -1;
  long long count = -1;
  if (std::fscanf(io, "rchar: %lld", &count) != 1) count = -1;
  std::fclose(io);
  return count;
}

// A PNG decodes only forwards: flipped into a pipe, it is still decoded
// once (its rows wait in a spool file), not once per strip read bottom
// to top. Counted in bytes read, the pipe's and the spool's included.
TEST(HfimportRun, FlipIntoAPipeDecodesEachStripOnce) {
  ScratchDirectory scratch;
  ASSERT_TRUE(scratch.ok());
  const std::string png = scratch.path() + "/noise.png";
  std::uint32_t state = 12345;
  make_raster(png, "PNG", 2048, 2048, GDT_UInt16, [&](int, int) {
    state = state * 1664525u + 1013904223u;  // hardly compressible
    return static_cast<double>(state >> 16);
  });
  long long start = bytes_read_so_far();
  ASSERT_GE(start, 0);
  RunResult straight = run_into_pipe({png});
  long long middle = bytes_read_so_far();
  RunResult upside_down = run_into_pipe({"--flip", png});
  long long end = bytes_read_so_far();
  ASSERT_EQ(straight.status, 0);
  ASSERT_EQ(upside_down.status, 0);
  std::vector<float> heights = hf_heights(straight.out);
  EXPECT_EQ(hf_heights(upside_down.out), flipped(heights, 2048));
  // Straight: the file (8 MiB) and the pipe (16 MiB); flipped also the
  // spool (16 MiB), where a decode per strip would read the file 16 times.
  EXPECT_LT(end - middle, 2 * (middle - start)) << (middle - start) << " " << (end - middle);
}

// A loopback port that the test listens on: GDAL would connect there.
struct Listener {
  int socket_fd = -1;
  int port = 0;
};

Listener listen_on_loopback() {
  Listener listener;
  listener.socket_fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(listener.socket_fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listener.socket_fd, 8) != 0 ||
      getsockname(listener.socket_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return listener;
  }
  listener.port = ntohs(address.sin_port);
  return listener;
}

// Whether anything connected (accepted at once: the kernel completes the
// connection before the listener accepts it).
bool connected(const Listener& listener) {
  int peer = accept(listener.socket_fd, nullptr, nullptr);
  if (peer < 0) return false;
  close(peer);
  return true;
}

void write_text(const std::string& path, const std::string& text) {
  VSILFILE* file = VSIFOpenL(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  VSIFWriteL(text.data(), 1, text.size(), file);
  VSIFCloseL(file);
}

std::string vrt_with_source(const std::string& source) {
  return "<VRTDataset rasterXSize=\"2\" rasterYSize=\"2\"><VRTRasterBand dataType=\"Byte\" "
         "band=\"1\"><SimpleSource><SourceFilename>" +
         source +
         "</SourceFilename><SourceBand>1</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>";
}

TEST(HfimportRun, ARasterNamingANetworkPathMakesNoConnection) {
  Listener listener = listen_on_loopback();
  ASSERT_GT(listener.port, 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(listener.port) + "/dem.tif";
  const std::string outer = "/vsimem/hfimport_test_outer.vrt";
  const std::string inner = "/vsimem/hfimport_test_inner.vrt";
  // Directly, through GDAL's network file systems and archives, and
  // through a VRT inside the VRT.
  for (const std::string& source :
       {url, "/vsicurl/" + url, "/vsicurl_streaming/" + url,
        "/vsizip//vsicurl/" + url + ".zip/a.tif", "WMS:" + url, inner}) {
    write_text(inner, vrt_with_source("/vsicurl/" + url));
    write_text(outer, vrt_with_source(source));
    for (bool allowed : {false, true}) {
      std::vector<std::string> args = {outer};
      if (allowed) args.insert(args.begin(), "--allow-network");
      RunResult result = run(args);
      EXPECT_EQ(result.status, 1) << source;
      std::string said = source.rfind("WMS:", 0) == 0
                             ? "hfimport: " + outer + ": it names " + source +
                                   ", a server's connection string; not read\n"
                             : "hfimport: " + outer + ": it names a network path (";
      EXPECT_NE(result.err.find(said), std::string::npos) << result.err;
      EXPECT_FALSE(connected(listener)) << source;
    }
  }
  // Named on the command line, a network path needs --allow-network.
  RunResult named = run({url});
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.err, "hfimport: " + url + ": a network path; give --allow-network to read it\n");
  EXPECT_FALSE(connected(listener));
  close(listener.socket_fd);
  VSIUnlink(outer.c_str());
  VSIUnlink(inner.c_str());
}

// A sparse GeoTIFF: the header and no block, however large the raster.
void make_sparse_raster(const std::string& path, int width, int height, const char* blocks) {
  if (GDALGetDriverCount() == 0) GDALAllRegister();
  char** options = CSLTokenizeString2(blocks, " ", 0);
  options = CSLAddString(options, "SPARSE_OK=TRUE");
  options = CSLAddString(options, "BIGTIFF=YES");
  GDALDatasetH raster = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), width, height, 1,
                                   GDT_Float32, options);
  CSLDestroy(options);
  ASSERT_NE(raster, nullptr) << CPLGetLastErrorMsg();
  GDALClose(raster);
}

// The program's status and error stream when run on `args`, standard
// output on /dev/null.
RunResult program_run(const std::vector<std::string>& args) {
  StreamHandle err = temporary_stream();
  pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(fileno(err.get()), 2);
    std::vector<char*> argv = {const_cast<char*>(HFIMPORT_PROGRAM)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return RunResult{"", read_stream(err.get()), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// A driver that reaches the network through a library of its own (netCDF
// through its DAP client) goes around GDAL's file systems: the program
// itself may open no Internet socket unless the network is allowed.
TEST(HfimportRun, TheProgramOpensNoInternetSocketUnlessAllowed) {
  Listener listener = listen_on_loopback();
  ASSERT_GT(listener.port, 0);
  ScratchDirectory scratch;
  ASSERT_TRUE(scratch.ok());
  const std::string url = "http://127.0.0.1:" + std::to_string(listener.port) + "/dem.nc";
  std::string vrt = scratch.write("dap.vrt", vrt_with_source("NETCDF:&quot;" + url + "&quot;:z"));
  EXPECT_EQ(program_run({vrt}).status, 1);
  EXPECT_FALSE(connected(listener));
  close(listener.socket_fd);
}

// A raster that takes long to read (here a sparse one of 900 M cells) ends
// at the processor-time cap with the message that says so.
TEST(HfimportRun, TheProcessorTimeCapEndsALongImport) {
  ScratchDirectory scratch;
  ASSERT_TRUE(scratch.ok());
  std::string path = scratch.path() + "/long.tif";
  make_sparse_raster(path, 30000, 30000, "TILED=YES");
  RunResult result = program_run({"--cpu-limit", "1", "--quiet", path});
  EXPECT_EQ(result.err,
            "hfimport: " + path + ": the import took more than 1 s of processor time\n");
  EXPECT_EQ(result.status, 1);
}

// Sizes far beyond any machine's memory, so that the refusals do not
// depend on the machine; the raster's files stay small.
TEST(HfimportRun, ReadsThatCannotFitAreRefusedBeforeGdalTries) {
  const std::string path = "/vsimem/hfimport_test_huge.tif";
  // One row of 4096 x 4096 tiles, 2^28 cells wide: 4 TiB a row of blocks.
  make_sparse_raster(path, 1 << 28, 4096, "TILED=YES BLOCKXSIZE=4096 BLOCKYSIZE=4096");
  RunResult blocks = run({"--size", "16", "--resample", "nearest", path});
  EXPECT_EQ(blocks.status, 1);
  EXPECT_EQ(blocks.err, "hfimport: " + path +
                            ": one row of the raster's 4096 x 4096 blocks needs 4194304 MiB, more "
                            "memory than there is for it\n");
  // Rows of 2^26 cells one a strip: 256 MiB a row of blocks, but --size 2
  // resamples half the raster into each output row.
  make_sparse_raster(path, 1 << 26, 1 << 16, "BLOCKYSIZE=1");
  RunResult window = run({"--size", "2", path});
  EXPECT_EQ(window.status, 1);
  // The window is the whole raster here (the bilinear filter reaches
  // beyond its half); the size that would fit depends on the machine.
  const std::string said = "hfimport: " + path +
                           ": --size 2 resamples 67108864 x 65538 raster cells (filter included) "
                           "into each output row, ";
  EXPECT_EQ(window.err.rfind(said, 0), 0u) << window.err;
  std::size_t size_at = window.err.find("more memory than there is for it; --size ");
  ASSERT_NE(size_at, std::string::npos) << window.err;
  long long fits = std::atoll(window.err.c_str() + size_at + 42);
  EXPECT_GT(fits, 2);
  EXPECT_LE(fits, 1 << 16);
  EXPECT_NE(window.err.find(" or larger, or --resample nearest fits\n"), std::string::npos);
  // A cubic filter reaches twice as far as a bilinear one: a larger grid.
  make_sparse_raster(path, 1 << 26, 1 << 20, "BLOCKYSIZE=1");
  RunResult bilinear = run({"--size", "16", path});
  RunResult cubic = run({"--size", "16", "--resample", "cubic", path});
  auto fitting = [](const std::string& err) {
    std::size_t at = err.find("; --size ");
    return at == std::string::npos ? -1 : std::atoll(err.c_str() + at + 9);
  };
  EXPECT_GT(fitting(cubic.err), fitting(bilinear.err)) << cubic.err << bilinear.err;
  VSIUnlink(path.c_str());
}

// libjpeg's warnings are errors unless the user says otherwise; as a
// warning, "Premature end of JPEG file" still ends the run, quiet or not.
TEST(HfimportRun, AWarningThatCellsWereLostEndsTheRun) {
  const std::string cut = HFIMPORT_CASES_DIR "/jpeg_truncated/cut.jpg";
  CPLSetConfigOption("GDAL_ERROR_ON_LIBJPEG_WARNING", "FALSE");
  for (bool quiet : {false, true}) {
    std::vector<std::string> args = {cut};
    if (quiet) args.insert(args.begin(), "--quiet");
    RunResult result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("hfimport: " + cut + ": libjpeg: Premature end of JPEG file", 0), 0u)
        << result.err;
    EXPECT_EQ(result.err.find("warning:"), std::string::npos) << result.err;
  }
  CPLSetConfigOption("GDAL_ERROR_ON_LIBJPEG_WARNING", nullptr);
}

TEST(HfimportRun, SrtmTileWithVoids) {
  const std::string path = "/vsimem/N45E006.hgt";  // the name carries the tile's place
  const int size = 1201;
  const double cell = 1.0 / 1200;  // cell centres on whole degrees at the edges
  const double place[6] = {6 - cell / 2, cell, 0, 46 + cell / 2, 0, -cell};
  make_raster(
      path, "SRTMHGT", size, size, GDT_Int16,
      [](int x, int y) { return (x == 5 && y < 3) ? -32768 : (x + y) % 3000 - 20; },  // three voids
      place);
  RunResult result = run({path});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "hfimport: " + path + ": 3 nodata cells filled with -20\n");
  std::vector<float> heights = hf_heights(result.out);
  ASSERT_EQ(heights.size(), static_cast<std::size_t>(size) * size);
  EXPECT_EQ(heights[0], -20);
  EXPECT_EQ(heights[5], -20);
  EXPECT_EQ(heights[size + 5], -20);
  EXPECT_EQ(heights[3 * size + 5], 8 - 20);
  EXPECT_EQ(heights[size * size - 1], 2400 % 3000 - 20);
  VSIUnlink(path.c_str());
}

TEST(HfimportRun, FailedWriteIsReported) {
  StreamHandle full(std::fopen("/dev/full", "wb"));
  ASSERT_NE(full, nullptr);
  RunResult result = run_to({HFIMPORT_CASES_DIR "/geotiff_float32/square.tif"}, full.get());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, std::string("hfimport: write: ") + std::strerror(ENOSPC) + "\n");
}

TEST(HfimportRun, HelpOnAFullDeviceIsAFailedWrite) {
  StreamHandle full(std::fopen("/dev/full", "wb"));
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(run_to({"--help"}, full.get()).status, 1);
}

TEST(HfimportRun, TerminalAsOutputIsRefused) {
  int controller = -1;
  int terminal = -1;
  ASSERT_EQ(openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
  StreamHandle out(fdopen(terminal, "w"));
  RunResult result = run_to({HFIMPORT_CASES_DIR "/geotiff_float32/square.tif"}, out.get());
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(
      result.err,
      "hfimport: standard output is a terminal; the height field is binary, redirect it to a file "
      "(hfimport RASTER > out.hf)\n");
  close(controller);
}

TEST(HfimportRun, ProgressOnATerminalUnlessQuiet) {
  const std::string raster = HFIMPORT_CASES_DIR "/geotiff_float32/square.tif";
  for (bool quiet : {false, true}) {
    int controller = -1;
    int terminal = -1;
    ASSERT_EQ(openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
    StreamHandle err(fdopen(terminal, "w"));
    StreamHandle out = temporary_stream();
    std::vector<std::string> args = {raster};
    if (quiet) args.insert(args.begin(), "--quiet");
    ASSERT_EQ(run_hfimport(args, out.get(), err.get()), 0);
    // The terminal hands its bytes to the controller side a little later,
    // more so on a busy machine: a '#' written after the run marks where
    // hfimport's text ends, and the controller is read up to it.
    std::fputc('#', err.get());
    std::fflush(err.get());
    std::string text;
    while (text.find('#') == std::string::npos) {
      pollfd ready{controller, POLLIN, 0};
      if (poll(&ready, 1, kHangGuardSeconds * 1000) <= 0) break;
      char block[256];
      ssize_t got = read(controller, block, sizeof block);
      if (got <= 0) break;
      text.append(block, static_cast<std::size_t>(got));
    }
    ASSERT_NE(text.find('#'), std::string::npos) << text;
    text.erase(text.find('#'));
    if (quiet) {
      EXPECT_EQ(text, "");
    } else {
      EXPECT_NE(text.find("0...10...20"), std::string::npos) << text;
      EXPECT_NE(text.find("100 - done."), std::string::npos) << text;
    }
    close(controller);
  }
}

TEST(HfimportRun, VersionNamesTheProgram) {
  RunResult result = run({"--version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.rfind("hfimport 1.", 0), 0u) << result.out;
  EXPECT_NE(result.out.find("MIT"), std::string::npos);
}

}  // namespace

}  // namespace hfimport
