// hfimport under every single fault: one small raster of each kind (an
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

TEST(Faults, OneRasterOfEachKind) {
  install_fault_file_system();
  for (const char* raster : {"ascii_grid_nodata_fill/holes.asc", "geotiff_float32/square.tif",
                             "png_16bit/heights.png", "pgm_8bit/small.pgm"}) {
    // The prefix's last slash begins the absolute path.
    std::string name =
        std::string(kPrefix, std::strlen(kPrefix) - 1) + HFIMPORT_CASES_DIR + "/" + raster;
    FailureEndings endings;
    // GDAL reports some of its own failures itself, in its words.
    FailureEnding gdal_report{1, "hfimport: " + name + ": ", true};
    endings[static_cast<std::size_t>(FaultKind::allocation)] = {{1, "hfimport: out of memory\n"},
                                                                gdal_report};
    endings[static_cast<std::size_t>(FaultKind::open)] = {gdal_report};
    endings[static_cast<std::size_t>(FaultKind::read)] = {gdal_report};
    endings[static_cast<std::size_t>(FaultKind::write)] = {
        {1, std::string("hfimport: write: ") + std::strerror(ENOSPC) + "\n"}};
    ProgramRun run = [&](std::FILE* out, std::FILE* err) {
      char program[] = "hfimport";
      char fill[] = "--nodata-fill";
      char half[] = "0.5";
      char* argv[] = {program, fill, half, name.data(), nullptr};
      return hfimport::hfimport_main(4, argv, out, err);
    };
    run_with_fault(run, FaultKind::allocation, 0);  // GDAL registers its drivers once
    expect_sound_under_every_fault(std::string("hfimport ") + raster, run, endings, 0);
  }
}

}  // namespace
