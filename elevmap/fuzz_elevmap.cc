// libFuzzer entry: any bytes as a height list. The builder must end with a
// status, never crash, hang or leak.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "elevmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* out = std::fopen("/dev/null", "wb");
  std::FILE* err = std::fopen("/dev/null", "wb");
  if (out != nullptr && err != nullptr) {
    run_elevmap({}, input_from_text({reinterpret_cast<const char*>(data), size}), out, err);
  }
  if (out != nullptr) std::fclose(out);
  if (err != nullptr) std::fclose(err);
  return 0;
}
