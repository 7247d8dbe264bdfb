// hfimport under every fault: one small raster of each kind (an
// ASCII grid with nodata cells, a GeoTIFF, a 16-bit PNG, a PGM). GDAL reads
// them through a file system of the test's own ("/vsifault/PATH" is PATH),
// whose opens and reads are the calls of FaultKind::open and ::read; a
// failed read returns nothing, as a short file would.
#include <cpl_vsi.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "fault_walk.h"
#include "hfimport.h"
#include "walk_inputs.h"

namespace {

constexpr const char* kPrefix = "/vsifault/";

struct FaultFile {
  VSILFILE* file;
};

// GDAL hands the callbacks the name behind the prefix: the absolute path
// without its first slash.
std::string real_path(const char* name) { return std::string("/") + name; }

// Each callback does the real work with counting held off: what the double
// itself allocates is not the program's.
void* open_file(void*, const char* name, const char* access) {
  if (fault_now(FaultKind::open)) return nullptr;
  FaultPause pause;
  VSILFILE* file = VSIFOpenL(real_path(name).c_str(), access);
  return file == nullptr ? nullptr : new FaultFile{file};
}
vsi_l_offset tell_file(void* f) {
  FaultPause pause;
  return VSIFTellL(static_cast<FaultFile*>(f)->file);
}
int seek_file(void* f, vsi_l_offset offset, int whence) {
  FaultPause pause;
  return VSIFSeekL(static_cast<FaultFile*>(f)->file, offset, whence);
}
size_t read_file(void* f, void* buffer, size_t size, size_t count) {
  if (fault_now(FaultKind::read)) return 0;
  FaultPause pause;
  return VSIFReadL(buffer, size, count, static_cast<FaultFile*>(f)->file);
}
int eof_file(void* f) {
  FaultPause pause;
  return VSIFEofL(static_cast<FaultFile*>(f)->file);
}
int close_file(void* f) {
  FaultPause pause;
  auto* fault_file = static_cast<FaultFile*>(f);
  int result = VSIFCloseL(fault_file->file);
  delete fault_file;
  return result;
}
int stat_file(void*, const char* name, VSIStatBufL* status, int flags) {
  FaultPause pause;
  return VSIStatExL(real_path(name).c_str(), status, flags);
}

void install_fault_file_system() {
  static bool installed = false;
  if (installed) return;
  VSIFilesystemPluginCallbacksStruct* callbacks = VSIAllocFilesystemPluginCallbacksStruct();
  callbacks->open = open_file;
  callbacks->tell = tell_file;
  callbacks->seek = seek_file;
  callbacks->read = read_file;
  callbacks->eof = eof_file;
  callbacks->close = close_file;
  callbacks->stat = stat_file;
  VSIInstallPluginHandler(kPrefix, callbacks);
  VSIFreeFilesystemPluginCallbacksStruct(callbacks);
  installed = true;
}

struct Raster {
  const char* name;
  const char* path;  // under the golden cases
  // GDAL 3.6 opening an ASCII grid keeps reading while every read returns
  // nothing and the file does not say it has ended: under persistent read
  // faults GDALOpenEx never returns. Its reads are failed once each only.
  bool persistent_reads = true;
};

class HfimportFaults : public testing::TestWithParam<Raster> {};

TEST_P(HfimportFaults, EndsSoundly) {
  install_fault_file_system();
  // The prefix's last slash begins the absolute path.
  std::string name =
      std::string(kPrefix, std::strlen(kPrefix) - 1) + CASES_DIR + "/" + GetParam().path;
  // GDAL reports some of its own failures itself, in its words.
  FailureEnding gdal_report{1, "hfimport: " + name + ": ", true};
  FailureEndings endings{
      .allocation = {{1, "hfimport: out of memory\n"}, gdal_report},
      .open = {gdal_report},
      .read = {gdal_report},
      .write = {{1, std::string("hfimport: write: ") + std::strerror(ENOSPC) + "\n"}},
  };
  ProgramRun run = [&](std::FILE* out, std::FILE* err) {
    char program[] = "hfimport";
    char fill[] = "--nodata-fill";
    char half[] = "0.5";
    char* argv[] = {program, fill, half, name.data(), nullptr};
    return hfimport::hfimport_main(4, argv, out, err);
  };
  run_with_fault(run, FaultKind::allocation, 0);  // GDAL registers its drivers once
  WalkOptions options;
  options.persistent.read = GetParam().persistent_reads;
  expect_sound_under_every_fault("hfimport " + std::string(GetParam().path), run, endings, options);
}

INSTANTIATE_TEST_SUITE_P(Inputs, HfimportFaults,
                         testing::Values(Raster{"AsciiGridWithNodata",
                                                "ascii_grid_nodata_fill/holes.asc", false},
                                         Raster{"GeotiffFloat32", "geotiff_float32/square.tif"},
                                         Raster{"Png16Bit", "png_16bit/heights.png"},
                                         Raster{"Pgm8Bit", "pgm_8bit/small.pgm"}),
                         NamedByInput());

}  // namespace
