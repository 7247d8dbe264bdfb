// Triangles for each kind of primitive, in the primitive's own numbers,
// put through the primitive's transform and appended to a surface's batch.
#pragma once

#include <vector>

#include "scene.h"

inline constexpr int kRoundSegments = 32;  // around a sphere, cone, disc

// Records that the triangles from `first` on came from the statement at
// `where`; a mesh written one triangle a line becomes a single run.
void note_run(Batch& batch, std::uint64_t first, SourceRef where);

// A flat triangle, or one with a normal at each corner (`normals` not null).
void add_triangle(Batch& batch, const Mat4& m, Vec3 a, Vec3 b, Vec3 c, const Vec3* normals);
void add_sphere(Batch& batch, const Mat4& m, double radius, Vec3 centre);
// The side of a cone (or, with equal radii, a cylinder) without its ends.
void add_cone(Batch& batch, const Mat4& m, double r1, Vec3 p1, double r2, Vec3 p2);
void add_disc(Batch& batch, const Mat4& m, double radius, Vec3 centre, Vec3 normal);
void add_box(Batch& batch, const Mat4& m, Vec3 corner1, Vec3 corner2);
// A polygon as a fan from its first vertex.
void add_polygon(Batch& batch, const Mat4& m, const std::vector<Vec3>& vertices);
// A square of side 2·half centred on `centre`, facing `normal`.
void add_square(Batch& batch, const Mat4& m, Vec3 centre, Vec3 normal, double half);
