// View and rendering options. Every statement keeps its keyword and values;
// only "adaptive" changes: it becomes "samples" with one more sample.

#include <cstdint>

#include "actions.h"
#include "translation.h"

void write_adaptive_samples(Translation& t, int32_t n) {
  // 32-bit arithmetic, wrapping like the old tool's int did.
  auto samples = static_cast<int32_t>(static_cast<uint32_t>(n) + 1u);
  put_number(t.sink, samples);
  put_newline(t.sink);
}
