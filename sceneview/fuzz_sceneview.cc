// libFuzzer entry: any bytes as a scene of the current syntax. The run must
// end with a status, never crash, hang or leak; the page goes to /dev/null.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "sceneview.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (in == nullptr) return 0;  // fmemopen refuses empty buffers on some libcs
  std::FILE* out = std::fopen("/dev/null", "wb");
  std::FILE* err = std::fopen("/dev/null", "wb");
  run_sceneview({"sceneview"}, in, out, err);
  std::fclose(in);
  std::fclose(out);
  std::fclose(err);
  return 0;
}
