// A heightfield's grid from its .hf file, over the unit square: height k
// stands at column k mod n, row k div n, so at x = column/(n-1),
// y = row/(n-1), with z the height.
#include <cerrno>
#include <cmath>
#include <cstring>

#include "hf_reader.h"
#include "reader.h"
#include "shapes.h"

namespace {

// A preview needs no more than this many grid points along a side; a
// larger grid is drawn through every k-th point.
constexpr std::int64_t kMostPointsASide = 1025;

struct ClosedFile {
  std::FILE* stream;
  ~ClosedFile() {
    if (stream != nullptr) std::fclose(stream);
  }
};

std::string layout_problem(const hf_format::HfLayout& layout) {
  switch (hf_format::hf_fit(layout)) {
    case hf_format::HfFit::matches: break;
    case hf_format::HfFit::no_grid_size: return "shorter than its grid size";
    case hf_format::HfFit::negative_grid: return "a negative grid size";
    case hf_format::HfFit::too_short: return "fewer heights than its grid size needs";
    case hf_format::HfFit::too_long: return "more bytes than its grid size needs";
  }
  if (layout.grid_size < 2) return "a grid smaller than 2 x 2";
  return {};
}

}  // namespace

bool build_heightfield(Batch& batch, const Mat4& m, const std::string& path, std::string& problem) {
  ClosedFile file{std::fopen(path.c_str(), "rb")};
  if (file.stream == nullptr) {
    problem = std::strerror(errno);
    return false;
  }
  std::vector<float> rows;
  std::int64_t n = 0;
  try {
    hf_format::HfReader reader = hf_format::open_hf(file.stream);
    problem = layout_problem(reader.layout);
    if (!problem.empty()) return false;
    n = reader.layout.grid_size;
    rows.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    if (hf_format::read_heights(reader, rows.data(), rows.size()) != rows.size()) {
      problem = "it ended early";
      return false;
    }
  } catch (const hf_format::ReadFailure& failure) {
    problem = std::strerror(failure.error_number);
    return false;
  } catch (const std::bad_alloc&) {
    problem = "too large to hold";
    return false;
  }
  std::int64_t step = (n + kMostPointsASide - 2) / (kMostPointsASide - 1);
  auto point = [&](std::int64_t row, std::int64_t col) {
    row = std::min(row, n - 1);
    col = std::min(col, n - 1);
    float h = rows[static_cast<std::size_t>(row * n + col)];
    return Vec3{static_cast<double>(col) / static_cast<double>(n - 1),
                static_cast<double>(row) / static_cast<double>(n - 1), h};
  };
  for (std::int64_t row = 0; row < n - 1; row += step) {
    for (std::int64_t col = 0; col < n - 1; col += step) {
      Vec3 a = point(row, col), b = point(row, col + step), c = point(row + step, col),
           d = point(row + step, col + step);
      if (!std::isfinite(a.z + b.z + c.z + d.z)) continue;  // a hole where a height is not a number
      add_triangle(batch, m, a, b, d, nullptr);
      add_triangle(batch, m, a, d, c, nullptr);
    }
  }
  return true;
}
