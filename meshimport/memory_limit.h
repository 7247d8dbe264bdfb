// The import child's memory cap, and the out-of-memory message that names
// it. The message is written out before the cap is set, because once memory
// has run out nothing more may be allocated to report it.
#pragma once

#include <cstdint>
#include <string>

namespace meshimport {

// Caps the data memory of this process (heap and private mappings) at
// bytes, unless bytes is kNoMemoryLimit or an address sanitizer, whose
// shadow memory the cap would count, is built in. From then on
// out_of_memory_text() names name and the cap. Returns false when the
// system refused the cap.
bool apply_memory_limit(std::uint64_t bytes, const std::string& name);

// False where an address sanitizer is built in: the cap would count its
// shadow memory, so none is set.
bool memory_cap_available();

// "meshimport: out of memory\n", or with a cap in force
// "meshimport: NAME: out of memory (the import is limited to SIZE, see
// --memory-limit)\n". Never allocates.
const char* out_of_memory_text();

// A byte count for people: "512 bytes", "64.0 KiB", "1.5 GiB".
std::string size_text(std::uint64_t bytes);

}  // namespace meshimport
