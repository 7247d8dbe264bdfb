// At most a given number of colours chosen from a model's own: median cut
// over the distinct colours, each weighted by the faces that carry it.
#pragma once

#include <cstdint>
#include <vector>

#include "mesh_placement.h"

namespace meshimport {

struct Palette {
  std::vector<Vec3f> colours;       // at most the number asked for
  std::vector<std::int32_t> entry;  // for each input colour, its palette colour
};

// With no more colours than limit, each keeps its own entry (the same
// numbers, the same colours). Otherwise the colour cube is cut at weighted
// medians, always in the box with the widest spread, until there are limit
// boxes; each box's colour is the weighted mean of its colours. limit >= 1.
Palette choose_palette(const std::vector<Vec3f>& colours, const std::vector<std::uint64_t>& weights,
                       std::size_t limit);

}  // namespace meshimport
