// The text that describes a .hf file: what its header says, whether its
// length matches, and its heights' statistics.
#pragma once

#include <string>

#include "hf_raster.h"
#include "hf_reader.h"

// The rows whose heights the file holds in full, at most the grid size.
std::int32_t whole_rows(const hf_format::HfLayout& layout);

// The summary, one "name: value" line each. `stats` is null when no row
// could be read (an empty grid, no grid size, a negative one).
std::string summary_text(const std::string& file, const hf_format::HfLayout& layout,
                         const HeightStats* stats);

// Why the length does not fit the grid size, as the rest of the line
// "hfinfo: FILE: ..."; empty when it fits.
std::string layout_problem(const hf_format::HfLayout& layout);

// The shortest texts that read back as the same float, the same double.
std::string float_text(float value);
std::string double_text(double value);
