// libFuzzer entry: any bytes as a height list. The builder must end with a
// status, never crash, hang or leak.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "elevmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (in == nullptr) return 0;  // fmemopen refuses empty buffers on some libcs
  std::FILE* out = std::fopen("/dev/null", "wb");
  std::FILE* err = std::fopen("/dev/null", "wb");
  run_elevmap({}, in, out, err);
  std::fclose(in);
  std::fclose(out);
  std::fclose(err);
  return 0;
}
