// Where a colour becomes a surface: colours keyed by their written text and
// numbered in order of first use, and what a material says about a face's
// colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "mesh_placement.h"

struct aiMaterial;

namespace meshimport {

// A colour by the text its components are written as: colours that print
// alike are one surface.
struct ColourKey {
  std::uint32_t r, g, b;
  friend bool operator==(const ColourKey&, const ColourKey&) = default;
};

struct ColourKeyHash {
  std::size_t operator()(const ColourKey& k) const {
    std::uint64_t h = k.r * 0x9E3779B97F4A7C15ull;
    h ^= (h >> 29) + k.g * 0xC2B2AE3D27D4EB4Full;
    h ^= (h >> 31) + k.b * 0x165667B19E3779F9ull;
    return static_cast<std::size_t>(h ^ (h >> 32));
  }
};

ColourKey key_of(const Vec3f& colour);

// Distinct colours, numbered in order of first use, each with the number of
// faces that carry it.
struct ColourTable {
  std::vector<Vec3f> colours;
  std::vector<std::uint64_t> faces;
  std::unordered_map<ColourKey, std::int32_t, ColourKeyHash> numbers;
};

// Adds one face of this colour; returns the colour's number, new or not.
std::int32_t add_colour(ColourTable& table, const Vec3f& colour);

// The number of a colour added before.
std::int32_t number_of_colour(const ColourTable& table, const Vec3f& colour);

// The surfaces written: at most limit colours chosen from the table's
// (all of them when there are no more), numbered in order of first use.
struct Surfaces {
  std::vector<Vec3f> colours;           // by surface number
  std::vector<std::int32_t> of_colour;  // surface number by colour number
};

Surfaces number_surfaces(const ColourTable& table, std::size_t limit);

// A colour inside 0..1: below becomes 0, above 1, NaN 0. Adds to clamped
// the number of channels that changed.
Vec3f clamp_colour(const Vec3f& colour, int& clamped);

// Where a material's base colour comes from.
struct MaterialLook {
  bool has_colour = false;     // none: the statements name poly_surf
  Vec3f colour{1, 1, 1};       // the colour, or the factor a texture is multiplied by
  int clamped = 0;             // channels of the stored colour outside 0..1
  std::string texture;         // path of the base colour image; empty for none
  unsigned uv_channel = 0;     // texture coordinates the image is sampled at
  int wrap_u = 0, wrap_v = 0;  // aiTextureMapMode of each direction
};

// The colour a viewer shows for the material: the glTF base colour factor
// where there is one, otherwise the diffuse colour; and the image that
// colours it, base colour first, then diffuse.
MaterialLook look_of(const aiMaterial& material);

}  // namespace meshimport
