/*
 * Caps this process's data memory with setrlimit and keeps the out-of-memory message that names
 * the cap ready beforehand. apply_memory_limit formats that message into a fixed buffer before the
 * cap is set, and sets limit_in_force only after setrlimit succeeds. From then on
 * out_of_memory_text returns the buffer instead of the plain text, so reporting needs no
 * allocation. A build with an address sanitizer sets no cap at all.
 */
#include "memory_limit.h"

#include <sys/resource.h>

#include <cstdio>

#include "options.h"

namespace meshimport {
namespace {

constexpr const char* kOutOfMemory = "meshimport: out of memory\n";

// Filled once, before the cap; a long file name is cut rather than grown.
char limited_message[1024];
bool limit_in_force = false;

constexpr bool address_sanitizer_built_in() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

}  // namespace

std::string size_text(std::uint64_t bytes) {
  static const char* const units[] = {"KiB", "MiB", "GiB", "TiB"};
  // Below 1024 the count is exact; above it the value is divided by 1024 once per unit, so 1536
  // gives "1.5 KiB", and anything from 1024 TiB up stays in TiB.
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  double value = static_cast<double>(bytes);
  int unit = -1;
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

bool memory_cap_available() { return !address_sanitizer_built_in(); }

bool apply_memory_limit(std::uint64_t bytes, const std::string& name) {
  if (bytes == kNoMemoryLimit || address_sanitizer_built_in()) return true;
  std::string size = size_text(bytes);
  std::snprintf(limited_message, sizeof limited_message,
                "meshimport: %s: out of memory (the import is limited to %s, see --memory-limit)\n",
                name.c_str(), size.c_str());
  // snprintf cuts a long text with its terminator in the last byte, so the byte before it is
  // forced to a line end; for a short message this byte lies past the terminator and is never
  // printed.
  limited_message[sizeof limited_message - 2] = '\n';  // kept when a long name was cut
  rlimit limit{};
  if (getrlimit(RLIMIT_DATA, &limit) != 0) return false;
  rlim_t wanted = static_cast<rlim_t>(bytes);
  // The soft limit may not exceed the hard one, so a smaller hard limit is used instead of letting
  // setrlimit fail.
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) wanted = limit.rlim_max;
  limit.rlim_cur = wanted;
  if (setrlimit(RLIMIT_DATA, &limit) != 0) return false;
  limit_in_force = true;
  return true;
}

const char* out_of_memory_text() { return limit_in_force ? limited_message : kOutOfMemory; }

}  // namespace meshimport
