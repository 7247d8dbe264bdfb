// libFuzzer entry: any bytes as a .hf file. The first byte chooses what
// hfinfo does with it (describe it, preview it 16 pixels wide, export it as
// GeoTIFF or as a scaled PNG); the rest is the file. The run must end with
// a status, never crash, hang or leak. The reader takes a real file, so the
// bytes go to one scratch file under $TMPDIR, removed at exit; the preview
// and export go to GDAL's in-memory file system.

#include <gdal.h>
#include <gdal_frmts.h>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_vsi.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hfinfo.h"

namespace {

std::string scratch_file;

void remove_scratch_file() {
  if (!scratch_file.empty()) std::remove(scratch_file.c_str());
}

// The drivers hfinfo uses here: the raw description, the in-memory steps,
// and the two outputs.
void register_used_drivers() {
  GDALRegister_VRT();
  GDALRegister_MEM();
  GDALRegister_GTiff();
  GDALRegister_PNG();
  CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");  // no .aux.xml beside the outputs
  CPLSetErrorHandler(CPLQuietErrorHandler);
  leave_descriptor_2();  // a crash's report must be seen
}

bool prepare() {
  register_used_drivers();
  std::string pattern = (std::filesystem::temp_directory_path() / "fuzz_hfinfo_XXXXXX").string();
  int fd = mkstemp(pattern.data());
  if (fd < 0) return false;
  close(fd);
  scratch_file = pattern;
  std::atexit(remove_scratch_file);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = prepare();
  if (!ready || size < 1) return 0;
  std::FILE* file = std::fopen(scratch_file.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data + 1, 1, size - 1, file);
  std::fclose(file);

  std::vector<std::string> args;
  switch (data[0] % 4) {
    case 0: break;
    case 1: args = {"--preview", "/vsimem/fuzz.png", "--width", "16"}; break;
    case 2: args = {"--export", "/vsimem/fuzz.tif"}; break;
    default: args = {"--export", "/vsimem/fuzz.png"}; break;
  }
  args.push_back(scratch_file);
  std::FILE* out = std::fopen("/dev/null", "w");
  std::FILE* err = std::fopen("/dev/null", "w");
  if (out != nullptr && err != nullptr) run_hfinfo(args, out, err);
  if (out != nullptr) std::fclose(out);
  if (err != nullptr) std::fclose(err);
  VSIUnlink("/vsimem/fuzz.png");
  VSIUnlink("/vsimem/fuzz.tif");
  return 0;
}
