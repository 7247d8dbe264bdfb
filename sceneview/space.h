// Points, directions and 4x4 affine matrices in double precision. Matrices
// are stored column by column, as the page's library expects them.
#pragma once

#include <array>
#include <cmath>

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline Vec3 normalized(Vec3 a) {
  double l = length(a);
  return l > 0 ? a * (1.0 / l) : Vec3{};
}

// Two unit vectors that, with the unit vector `n`, make a right-handed frame.
inline void frame_around(Vec3 n, Vec3& u, Vec3& v) {
  Vec3 helper = std::fabs(n.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
  u = normalized(cross(helper, n));
  v = cross(n, u);
}

struct Mat4 {
  // m[column * 4 + row]
  std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

inline Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int c = 0; c < 4; ++c) {
    for (int row = 0; row < 4; ++row) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[k * 4 + row] * b.m[c * 4 + k];
      r.m[c * 4 + row] = s;
    }
  }
  return r;
}

inline Vec3 apply_point(const Mat4& a, Vec3 p) {
  const auto& m = a.m;
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
          m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// A normal goes through the inverse transpose of the 3x3 part; the
// cofactor matrix is that up to a positive or negative factor, which the
// normalisation after it takes care of (its sign is the determinant's).
inline Vec3 apply_normal(const Mat4& a, Vec3 n) {
  const auto& m = a.m;
  Vec3 c0{m[0], m[1], m[2]}, c1{m[4], m[5], m[6]}, c2{m[8], m[9], m[10]};
  Vec3 r0 = cross(c1, c2), r1 = cross(c2, c0), r2 = cross(c0, c1);
  double det = dot(c0, r0);
  Vec3 out = r0 * n.x + r1 * n.y + r2 * n.z;
  return normalized(det < 0 ? out * -1.0 : out);
}

inline Mat4 translation(Vec3 t) {
  Mat4 r;
  r.m[12] = t.x;
  r.m[13] = t.y;
  r.m[14] = t.z;
  return r;
}

inline Mat4 scaling(Vec3 s) {
  Mat4 r;
  r.m[0] = s.x;
  r.m[5] = s.y;
  r.m[10] = s.z;
  return r;
}

// A right-handed rotation of `degrees` about `axis` (counter-clockwise when
// the axis points at the viewer). A zero axis gives the identity.
inline Mat4 rotation(Vec3 axis, double degrees) {
  Mat4 r;
  Vec3 a = normalized(axis);
  if (length(a) == 0) return r;
  double t = degrees * 3.14159265358979323846 / 180.0;
  double c = std::cos(t), s = std::sin(t), k = 1 - c;
  r.m[0] = c + a.x * a.x * k;
  r.m[1] = a.y * a.x * k + a.z * s;
  r.m[2] = a.z * a.x * k - a.y * s;
  r.m[4] = a.x * a.y * k - a.z * s;
  r.m[5] = c + a.y * a.y * k;
  r.m[6] = a.z * a.y * k + a.x * s;
  r.m[8] = a.x * a.z * k + a.y * s;
  r.m[9] = a.y * a.z * k - a.x * s;
  r.m[10] = c + a.z * a.z * k;
  return r;
}
