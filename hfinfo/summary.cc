/*
 * Builds the text hfinfo prints about a .hf file from its parsed layout and its optional height
 * statistics. summary_text writes one "name: value" line per fact. The grid line comes from the
 * header, and the length line comes from the hf_fit verdict against hf_file_bytes. A count of
 * whole rows is added for a short file, then lowest, highest, mean and non-finite counts when
 * stats exist. layout_problem turns the same hf_fit verdict into a one-line error, and float_text
 * and double_text print numbers through std::to_chars.
 */
#include "summary.h"

#include <charconv>

using hf_format::HfFit;
using hf_format::HfLayout;

namespace {

// Only a count of exactly 1 takes the singular, so zero reads "0 bytes".
std::string count_text(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string grid_text(std::int32_t grid_size) {
  return std::to_string(grid_size) + " x " + std::to_string(grid_size);
}

// Seven significant digits, as %.7g.
std::string mean_text(double value) {
  char text[40];
  // to_chars writes no terminator, so the string is built from the range up to result.ptr.
  auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 7);
  return std::string(text, result.ptr);
}

std::string length_text(const HfLayout& layout) {
  std::string bytes = count_text(layout.file_bytes, "byte", "bytes");
  // Computed for every case but read only by the too_short and too_long branches.
  std::uint64_t needed = hf_format::hf_file_bytes(layout.grid_size);
  switch (hf_fit(layout)) {
    case HfFit::matches: return bytes + ", as the grid size needs";
    case HfFit::no_grid_size: return bytes + ", too short to hold the grid size";
    case HfFit::negative_grid:
      // A negative grid needs no heights, so the line reports how many the file holds instead.
      return bytes + ", " + count_text(layout.heights_held, "height", "heights");
    case HfFit::too_short:
      return bytes + ", " + std::to_string(needed - layout.file_bytes) +
             " too few for the grid size (" + std::to_string(needed) + " needed)";
    case HfFit::too_long:
      return bytes + ", " + std::to_string(layout.file_bytes - needed) +
             " too many for the grid size (" + std::to_string(needed) + " needed)";
  }
  // Reached only if hf_fit returns a value none of the cases list.
  return bytes;
}

}  // namespace

std::string float_text(float value) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string double_text(double value) {
  char text[40];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::int32_t whole_rows(const HfLayout& layout) {
  // No grid size or a non-positive one means no row can be whole.
  if (!layout.has_grid_size || layout.grid_size <= 0) return 0;
  // With grid size 4, 10 heights held give 2 whole rows. With 20 held, 5 rows are capped to the
  // grid size 4.
  std::uint64_t rows = layout.heights_held / static_cast<std::uint64_t>(layout.grid_size);
  return rows < static_cast<std::uint64_t>(layout.grid_size) ? static_cast<std::int32_t>(rows)
                                                             : layout.grid_size;
}

std::string summary_text(const std::string& file, const HfLayout& layout,
                         const HeightStats* stats) {
  std::string text = "file: " + file + "\n";
  if (layout.has_grid_size) {
    text += "grid: ";
    if (layout.grid_size < 0) {
      text += std::to_string(layout.grid_size) + " (negative: no grid)\n";
    } else {
      text += grid_text(layout.grid_size) + " (" +
              count_text(layout.heights_needed, "height", "heights") + ")\n";
    }
  }
  text += "length: " + length_text(layout) + "\n";
  // The counted line appears only for a truncated file with a positive grid size.
  if (layout.has_grid_size && layout.grid_size > 0 && hf_fit(layout) == HfFit::too_short) {
    std::int32_t rows = whole_rows(layout);
    text += rows == 0
                ? std::string("counted: none, the file holds no whole row\n")
                : "counted: " +
                      count_text(static_cast<std::uint64_t>(rows) * layout.grid_size, "height",
                                 "heights") +
                      ", the " +
                      count_text(static_cast<std::uint64_t>(rows), "whole row", "whole rows") +
                      " the file holds\n";
  }
  if (stats == nullptr) return text;
  // With no finite height there is no lowest, highest or mean, so each reads "none".
  if (stats->finite > 0) {
    text += "lowest: " + float_text(stats->lowest) + "\n";
    text += "highest: " + float_text(stats->highest) + "\n";
    text += "mean: " + mean_text(stats->mean) + "\n";
  } else {
    text += "lowest: none\nhighest: none\nmean: none\n";
  }
  // For example, 2 NaNs and one +inf print "non-finite: 3 (NaN 2, +inf 1, -inf 0)". The breakdown
  // is printed only when the sum is above zero.
  std::uint64_t non_finite = stats->nan + stats->positive_infinity + stats->negative_infinity;
  text += "non-finite: " + std::to_string(non_finite);
  if (non_finite > 0) {
    text += " (NaN " + std::to_string(stats->nan) + ", +inf " +
            std::to_string(stats->positive_infinity) + ", -inf " +
            std::to_string(stats->negative_infinity) + ")";
  }
  text += "\n";
  return text;
}

std::string layout_problem(const HfLayout& layout) {
  // As in length_text, only the truncated and overlong cases read this.
  std::uint64_t needed = hf_format::hf_file_bytes(layout.grid_size);
  switch (hf_fit(layout)) {
    case HfFit::matches: return "";
    case HfFit::no_grid_size:
      return "the file is " + count_text(layout.file_bytes, "byte", "bytes") +
             " long, too short to hold the grid size";
    case HfFit::negative_grid:
      return "the grid size " + std::to_string(layout.grid_size) + " is negative";
    case HfFit::too_short:
      return "truncated: " + count_text(layout.file_bytes, "byte", "bytes") + ", the " +
             grid_text(layout.grid_size) + " grid needs " + std::to_string(needed);
    case HfFit::too_long:
      return "overlong: " + count_text(layout.file_bytes, "byte", "bytes") + ", the " +
             grid_text(layout.grid_size) + " grid needs " + std::to_string(needed);
  }
  return "";
}
