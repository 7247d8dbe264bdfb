// libFuzzer entry: any bytes as an old-syntax scene. The translator must end
// with a status, never crash, hang or leak.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (in == nullptr) return 0;  // fmemopen refuses empty buffers on some libcs
  std::FILE* out = std::fopen("/dev/null", "wb");
  std::FILE* err = std::fopen("/dev/null", "wb");
  run_scenelift({"scenelift"}, in, out, err);
  std::fclose(in);
  std::fclose(out);
  std::fclose(err);
  return 0;
}
