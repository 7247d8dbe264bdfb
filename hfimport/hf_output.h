// The .hf output: the grid size, then the heights, every item 4 bytes in
// little-endian order whatever the host's, gathered in large blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// Thrown when the stream does not take a whole block; carries errno as the
// failed write left it.
struct HfWriteError {
  int error_number;
};

struct HfOutput {
  std::FILE* out = nullptr;
  long long start = 0;               // stream position of the grid size
  std::vector<unsigned char> block;  // allocated once
  std::size_t used = 0;
};

// block_size must be a positive multiple of 4.
HfOutput make_hf_output(std::FILE* out, std::size_t block_size = 1 << 20);

void put_grid_size(HfOutput& output, std::int32_t size);

// Appends `count` heights. Throws HfWriteError.
void put_heights(HfOutput& output, const float* heights, std::size_t count);

// Whether the stream can take items out of order through move_to: a
// regular file, not opened for appending.
bool can_move(const HfOutput& output);

// Writes what is buffered, then goes on at `offset` bytes from the start of
// the file. Throws HfWriteError.
void move_to(HfOutput& output, long long offset);

// Writes what is left and flushes the stream, so that a failure that only
// shows at the very end is caught too. Throws HfWriteError.
void finish_hf_output(HfOutput& output);
