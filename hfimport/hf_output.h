// The .hf output: the grid size, then the heights, every item 4 bytes in
// little-endian order whatever the host's, gathered in large blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// Thrown when the stream does not take a whole block; carries errno as the
// failed write left it. A type of its own, apart from RasterFailure, because
// the two end differently: after a failed read what was converted is still
// written out, after a failed write nothing more is.
struct HfWriteError {
  int error_number;
};

struct OutputSink {
  std::FILE* out = nullptr;
  long long start = 0;               // stream position of the grid size
  std::vector<unsigned char> block;  // allocated once
  std::size_t used = 0;
};

// block_size must be a positive multiple of 4.
OutputSink make_output_sink(std::FILE* out, std::size_t block_size = 1 << 20);

void put_grid_size(OutputSink& output, std::int32_t size);

// Appends `count` heights. Throws HfWriteError.
void put_heights(OutputSink& output, const float* heights, std::size_t count);

// Whether the stream can take items out of order through move_to: a
// regular file, not opened for appending.
bool can_move(const OutputSink& output);

// Writes what is buffered, then goes on at `offset` bytes from the start of
// the file. Throws HfWriteError.
void move_to(OutputSink& output, long long offset);

// Writes what is left and flushes the stream, so that a failure that only
// shows at the very end is caught too. Throws HfWriteError.
void flush_output(OutputSink& output);
