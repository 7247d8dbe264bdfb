#pragma once
// What the grammar's actions call, by statement family. Every operand comes
// by value, named by what it is in the statement.

#include <array>
#include <cstdint>

#include "semantic_value.h"

struct Translation;

// Scene level: preprocessor lines.
void write_hash_line(Translation& t, const char* text);

// View and rendering options.
void write_adaptive_samples(Translation& t, int32_t n);

// Lights, surfaces and atmosphere.
struct Surface {
  Triple ambient, diffuse, specular;
  double specpow, reflect, transp, index;
  double translu = 0, translu_exponent = 0;  // given only in the long form
};
void write_extended_light(Translation& t, Triple position, double size);
void write_surface(Translation& t, const Surface& surface);
void write_fog(Translation& t, double density, Triple color);

// Primitives.
void write_cone(Translation& t, Triple base, Triple apex, double base_radius, double apex_radius);
void write_cylinder(Translation& t, const char* surface, Triple bottom, Triple top, double radius);
void write_box(Translation& t, Triple centre, Triple half_extents);
void write_plane(Translation& t, Triple point, Triple normal);
void close_superq(Translation& t);

// Textures and transforms.
using Matrix3 = std::array<double, 9>;  // row by row
void write_rotation_angle(Translation& t, double angle);
void write_matrix(Translation& t, const Matrix3& m);
void write_matrix(Translation& t, const Matrix3& m, Triple translation);

// Definitions, instances, lists and grids.
void open_definition(Translation& t, const char* name);
void close_definition(Translation& t);
void mark_list(Translation& t);
void mark_grid(Translation& t, int32_t x, int32_t y, int32_t z);
