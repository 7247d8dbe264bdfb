/*
 * Turns shapes into triangles in a Batch: each add_ function works out corners in local numbers,
 * and emit stores them transformed by m, nine floats per triangle. Normals stay empty while a
 * batch holds only flat triangles. The first curved triangle back-fills face normals, so from then
 * on normals runs parallel to positions. note_run takes the triangle count from before a shape was
 * added and records which source line made the new triangles.
 */
#include "shapes.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

void put(std::vector<float>& to, Vec3 v) {
  to.push_back(static_cast<float>(v.x));
  to.push_back(static_cast<float>(v.y));
  to.push_back(static_cast<float>(v.z));
}

Vec3 stored(const std::vector<float>& from, std::size_t at) {
  return {from[at], from[at + 1], from[at + 2]};
}

// One triangle already in world numbers, with its corner normals. A batch
// of flat triangles only holds no normals (the page makes them from the
// corners); the first curved one gives the earlier ones theirs.
void emit(Batch& batch, Vec3 a, Vec3 b, Vec3 c, Vec3 na, Vec3 nb, Vec3 nc, bool curved) {
  if (curved && !batch.has_normals) {
    batch.has_normals = true;
    const auto& p = batch.positions;
    batch.normals.reserve(p.size());
    // Steps over whole triangles, nine floats each, giving each triangle its face normal once per
    // corner.
    for (std::size_t k = 0; k + 9 <= p.size(); k += 9) {
      Vec3 n = normalized(cross(stored(p, k + 3) - stored(p, k), stored(p, k + 6) - stored(p, k)));
      for (int corner = 0; corner < 3; ++corner) put(batch.normals, n);
    }
  }
  put(batch.positions, a);
  put(batch.positions, b);
  put(batch.positions, c);
  if (!batch.has_normals) return;
  put(batch.normals, na);
  put(batch.normals, nb);
  put(batch.normals, nc);
}

// A triangle whose corners carry their own (local) normals: a curved shape.
void smooth(Batch& batch, const Mat4& m, Vec3 a, Vec3 b, Vec3 c, Vec3 na, Vec3 nb, Vec3 nc) {
  emit(batch, apply_point(m, a), apply_point(m, b), apply_point(m, c), apply_normal(m, na),
       apply_normal(m, nb), apply_normal(m, nc), true);
}

}  // namespace

void note_run(Batch& batch, std::uint64_t first, SourceRef where) {
  std::uint64_t count = batch.triangles() - first;
  // A shape that added nothing, such as a cone of zero height, gets no entry.
  if (count == 0) return;
  auto& runs = batch.runs;
  if (!runs.empty() && count == 1) {
    std::size_t r = runs.size() - 4;
    std::uint64_t held = first - runs[r];
    bool stepping = runs[r + 3] == 1 || held == 1;
    if (runs[r + 1] == where.file && stepping && where.line == runs[r + 2] + held) {
      runs[r + 3] = 1;
      return;
    }
  }
  runs.insert(runs.end(), {static_cast<std::uint32_t>(first), where.file, where.line, 0});
}

void add_triangle(Batch& batch, const Mat4& m, Vec3 a, Vec3 b, Vec3 c, const Vec3* normals) {
  if (normals != nullptr) {
    smooth(batch, m, a, b, c, normals[0], normals[1], normals[2]);
    return;
  }
  // Without corner normals, the face normal of the transformed corners serves all three.
  Vec3 wa = apply_point(m, a), wb = apply_point(m, b), wc = apply_point(m, c);
  Vec3 n = normalized(cross(wb - wa, wc - wa));
  emit(batch, wa, wb, wc, n, n, n, false);
}

void add_sphere(Batch& batch, const Mat4& m, double radius, Vec3 centre) {
  const int rings = kRoundSegments / 2;
  auto at = [&](int ring, int seg) {
    // theta runs from the +z pole at ring 0 to the -z pole; seg + 1 at the last segment gives phi
    // 2 pi, the same points as segment 0.
    double theta = kPi * ring / rings, phi = 2 * kPi * seg / kRoundSegments;
    return Vec3{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
  };
  for (int ring = 0; ring < rings; ++ring) {
    for (int seg = 0; seg < kRoundSegments; ++seg) {
      Vec3 n00 = at(ring, seg), n01 = at(ring, seg + 1), n10 = at(ring + 1, seg),
           n11 = at(ring + 1, seg + 1);
      auto p = [&](Vec3 n) { return centre + n * radius; };
      // At ring 0, n00 and n01 are both the pole, and at the last ring n10 and n11 are, so those
      // triangles would have no area and are skipped.
      if (ring > 0) smooth(batch, m, p(n00), p(n10), p(n01), n00, n10, n01);
      if (ring < rings - 1) smooth(batch, m, p(n01), p(n10), p(n11), n01, n10, n11);
    }
  }
}

void add_cone(Batch& batch, const Mat4& m, double r1, Vec3 p1, double r2, Vec3 p2) {
  Vec3 axis = p2 - p1;
  double h = length(axis);
  if (h == 0) return;
  Vec3 w = axis * (1.0 / h), u, v;
  frame_around(w, u, v);
  // The side leans by the change of radius along the axis.
  double lean = (r1 - r2) / h;
  for (int seg = 0; seg < kRoundSegments; ++seg) {
    double a0 = 2 * kPi * seg / kRoundSegments, a1 = 2 * kPi * (seg + 1) / kRoundSegments;
    Vec3 d0 = u * std::cos(a0) + v * std::sin(a0), d1 = u * std::cos(a1) + v * std::sin(a1);
    Vec3 n0 = normalized(d0 + w * lean), n1 = normalized(d1 + w * lean);
    Vec3 a = p1 + d0 * r1, b = p1 + d1 * r1, c = p2 + d0 * r2, d = p2 + d1 * r2;
    smooth(batch, m, a, b, c, n0, n1, n0);
    smooth(batch, m, c, b, d, n0, n1, n1);
  }
}

void add_disc(Batch& batch, const Mat4& m, double radius, Vec3 centre, Vec3 normal) {
  Vec3 w = normalized(normal), u, v;
  if (length(w) == 0) return;
  frame_around(w, u, v);
  for (int seg = 0; seg < kRoundSegments; ++seg) {
    double a0 = 2 * kPi * seg / kRoundSegments, a1 = 2 * kPi * (seg + 1) / kRoundSegments;
    Vec3 b = centre + (u * std::cos(a0) + v * std::sin(a0)) * radius;
    Vec3 c = centre + (u * std::cos(a1) + v * std::sin(a1)) * radius;
    add_triangle(batch, m, centre, b, c, nullptr);
  }
}

void add_box(Batch& batch, const Mat4& m, Vec3 c1, Vec3 c2) {
  // lo and hi let the corners come in any order; corner k takes hi for x, y, z from bits 1, 2, 4,
  // so 6 gives (lo.x, hi.y, hi.z).
  Vec3 lo{std::fmin(c1.x, c2.x), std::fmin(c1.y, c2.y), std::fmin(c1.z, c2.z)};
  Vec3 hi{std::fmax(c1.x, c2.x), std::fmax(c1.y, c2.y), std::fmax(c1.z, c2.z)};
  auto corner = [&](int k) {
    return Vec3{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z};
  };
  // Each face: four corners counter-clockwise seen from outside.
  static const int faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
  for (int f = 0; f < 6; ++f) {
    Vec3 a = corner(faces[f][0]), b = corner(faces[f][1]), c = corner(faces[f][2]),
         d = corner(faces[f][3]);
    add_triangle(batch, m, a, b, c, nullptr);
    add_triangle(batch, m, a, c, d, nullptr);
  }
}

void add_polygon(Batch& batch, const Mat4& m, const std::vector<Vec3>& vertices) {
  // A fan from the first vertex: four vertices give two triangles, and fewer than three give none.
  for (std::size_t k = 2; k < vertices.size(); ++k) {
    add_triangle(batch, m, vertices[0], vertices[k - 1], vertices[k], nullptr);
  }
}

void add_square(Batch& batch, const Mat4& m, Vec3 centre, Vec3 normal, double half) {
  Vec3 w = normalized(normal), u, v;
  if (length(w) == 0) return;
  frame_around(w, u, v);
  Vec3 a = centre - u * half - v * half, b = centre + u * half - v * half,
       c = centre + u * half + v * half, d = centre - u * half + v * half;
  add_triangle(batch, m, a, b, c, nullptr);
  add_triangle(batch, m, a, c, d, nullptr);
}
