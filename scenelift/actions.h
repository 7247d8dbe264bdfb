#pragma once
// What the grammar's actions call, by statement family. Every operand is
// named by what it is in the statement; a carried number comes with its text
// (semantic_value.h), to be written unchanged or worked with as a double.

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
  Number specpow, reflect, transp, index;
  Number translu{}, translu_exponent{};  // given only in the long form; zero otherwise
};
void write_extended_light(Translation& t, const Triple& position, const Number& size);
void write_surface(Translation& t, const Surface& surface);
void write_fog(Translation& t, const Number& density, const Triple& color);

// Primitives.
void write_cone(Translation& t, const Triple& base, const Triple& apex, const Number& base_radius,
                const Number& apex_radius);
void write_cylinder(Translation& t, const char* surface, const Triple& bottom, const Triple& top,
                    const Number& radius);
void write_box(Translation& t, const Triple& centre, const Triple& half_extents);
void write_plane(Translation& t, const Triple& point, const Triple& normal);
void close_superq(Translation& t);

// Textures and transforms.
using Matrix3 = std::array<Number, 9>;  // row by row
void write_rotation_angle(Translation& t, const Number& angle);
void write_matrix(Translation& t, const Matrix3& m);
void write_matrix(Translation& t, const Matrix3& m, const Triple& translation);

// Definitions, instances, lists and grids.
void open_definition(Translation& t, const char* name);
void close_definition(Translation& t);
void mark_list(Translation& t);
void mark_grid(Translation& t, int32_t x, int32_t y, int32_t z);
