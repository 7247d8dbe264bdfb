#pragma once
// What the grammar's actions call, by statement family. Carried values are
// read where they stand on the parse stack; `values` points at the first.

#include <cstdint>

#include "semantic_value.h"

struct Translation;

// Scene level: preprocessor lines.
void write_hash_line(Translation& t, const char* text);

// View and rendering options.
void write_adaptive_samples(Translation& t, int32_t n);

// Lights, surfaces and atmosphere.
void write_extended_light(Translation& t, const double position[3], double size);
void write_surface(Translation& t, const SemanticValue* values, int numbers);
void write_fog(Translation& t, double density, const double color[3]);

// Primitives.
void write_cone(Translation& t, const double base[3], const double apex[3], double base_radius,
                double apex_radius);
void write_cylinder(Translation& t, const char* surface, const double bottom[3], const double top[3],
                    double radius);
void write_box(Translation& t, const SemanticValue* values);
void write_plane(Translation& t, const double point[3], const double normal[3]);
void close_superq(Translation& t);

// Textures and transforms.
void write_rotation_angle(Translation& t, double angle);
void write_matrix(Translation& t, const SemanticValue* values, int count);

// Definitions, instances, lists and grids.
void open_definition(Translation& t, const char* name);
void close_definition(Translation& t);
void mark_list(Translation& t);
void mark_grid(Translation& t, int32_t x, int32_t y, int32_t z);
