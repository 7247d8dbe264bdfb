#include "palette.h"

#include <algorithm>
#include <numeric>
#include <queue>

namespace meshimport {
namespace {

float component(const Vec3f& c, int axis) { return axis == 0 ? c.x : axis == 1 ? c.y : c.z; }

// A run of the index list: the colours of one box.
struct Box {
  std::size_t begin, end;
  int axis = 0;      // its widest axis
  float spread = 0;  // the spread along it
};

void measure(Box& box, const std::vector<std::size_t>& order, const std::vector<Vec3f>& colours) {
  float low[3] = {1e30f, 1e30f, 1e30f}, high[3] = {-1e30f, -1e30f, -1e30f};
  for (std::size_t i = box.begin; i < box.end; ++i) {
    for (int a = 0; a < 3; ++a) {
      float v = component(colours[order[i]], a);
      low[a] = std::min(low[a], v);
      high[a] = std::max(high[a], v);
    }
  }
  box.axis = 0;
  box.spread = -1;
  for (int a = 0; a < 3; ++a) {
    if (high[a] - low[a] > box.spread) {
      box.spread = high[a] - low[a];
      box.axis = a;
    }
  }
}

}  // namespace

Palette choose_palette(const std::vector<Vec3f>& colours, const std::vector<std::uint64_t>& weights,
                       std::size_t limit) {
  Palette palette;
  std::size_t count = colours.size();
  if (count <= limit) {
    palette.colours = colours;
    palette.entry.resize(count);
    std::iota(palette.entry.begin(), palette.entry.end(), 0);
    return palette;
  }
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::vector<Box> boxes{Box{0, count}};
  measure(boxes[0], order, colours);
  // The boxes that hold two colours or more, widest first, the earlier box
  // first among equals: a heap, so that each cut costs a logarithm of the
  // boxes rather than a look at all of them.
  auto narrower = [&boxes](std::size_t a, std::size_t b) {
    return boxes[a].spread < boxes[b].spread || (boxes[a].spread == boxes[b].spread && a > b);
  };
  std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(narrower)> widest_first(
      narrower);
  if (count > 1) widest_first.push(0);
  while (boxes.size() < limit && !widest_first.empty()) {
    std::size_t index = widest_first.top();
    widest_first.pop();
    if (boxes[index].spread <= 0) break;
    Box& widest = boxes[index];
    int axis = widest.axis;
    auto first = order.begin() + static_cast<std::ptrdiff_t>(widest.begin);
    auto last = order.begin() + static_cast<std::ptrdiff_t>(widest.end);
    // Ties in order of first use, so the cut does not depend on the sort.
    std::sort(first, last, [&](std::size_t a, std::size_t b) {
      float ca = component(colours[a], axis), cb = component(colours[b], axis);
      return ca < cb || (ca == cb && a < b);
    });
    std::uint64_t total = 0;
    for (auto it = first; it != last; ++it) total += weights[*it];
    // The weighted median, kept off both ends so that each half has a colour.
    std::uint64_t half = 0;
    auto cut = first + 1;
    for (auto it = first; it + 1 != last; ++it) {
      half += weights[*it];
      cut = it + 1;
      if (2 * half >= total) break;
    }
    Box upper{static_cast<std::size_t>(cut - order.begin()), widest.end};
    widest.end = upper.begin;
    measure(widest, order, colours);
    measure(upper, order, colours);
    boxes.push_back(upper);  // widest is not used after this
    if (boxes[index].end - boxes[index].begin > 1) widest_first.push(index);
    if (upper.end - upper.begin > 1) widest_first.push(boxes.size() - 1);
  }
  palette.entry.resize(count);
  for (const Box& box : boxes) {
    double sum[3] = {0, 0, 0};
    double total = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) {
      std::size_t c = order[i];
      double w = static_cast<double>(weights[c]) + 1e-9;
      for (int a = 0; a < 3; ++a) sum[a] += w * component(colours[c], a);
      total += w;
      palette.entry[c] = static_cast<std::int32_t>(palette.colours.size());
    }
    palette.colours.push_back(Vec3f{static_cast<float>(sum[0] / total),
                                    static_cast<float>(sum[1] / total),
                                    static_cast<float>(sum[2] / total)});
  }
  return palette;
}

}  // namespace meshimport
