/*
 * Gathers the colours of faces into a table keyed by their written text, then turns that table
 * into surface numbers and reads what a material says about its base colour. add_colour must see
 * every face before number_surfaces runs, and number_of_colour only finds colours already added.
 * number_surfaces hands the colours and their face counts to choose_palette, which cuts them down
 * to at most limit, and maps each table colour to a surface. look_of reads one material's colour,
 * clamped into 0..1, and the image that colours it.
 */
#include "surfaces.h"

#include <assimp/material.h>

#include <cmath>
#include <cstring>

#include "fixed_decimal_writer.h"
#include "palette.h"

namespace meshimport {
namespace {

// A component as it is written: two colours whose text is the same are one
// surface. Colours are inside 0..1 when keyed, so the text is a few digits
// and a point, read back as millionths; anything longer (not expected)
// keys by its bits, -0 as 0.
std::uint32_t written_value(float value) {
  char text[fixed_decimal::kMaxFloatText + 1];
  char* end = fixed_decimal::format_float(text, value);
  std::uint32_t millionths = 0;
  bool negative = text[0] == '-';
  // Short text takes the digits path: "0.500000" has 8 characters, which gives 500000 millionths.
  if (end - text <= 9 + (negative ? 1 : 0)) {
    for (const char* c = text + (negative ? 1 : 0); c != end; ++c)
      if (*c != '.') millionths = millionths * 10 + static_cast<std::uint32_t>(*c - '0');
    // "-0.000000" is written so for tiny negatives; it differs from "0.000000".
    return negative ? millionths | 0x80000000u : millionths;
  }
  // Setting -0 to +0 gives the two the same key. Bit 30 is set here but never on the digits path,
  // whose values stay below 2^30, so the two paths cannot give the same key.
  if (value == 0.0f) value = 0.0f;
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits | 0x40000000u;
}

float clamp_component(float value, int& clamped) {
  if (value >= 0.0f && value <= 1.0f) return value;
  ++clamped;
  if (value > 1.0f) return 1.0f;
  // NaN fails both comparisons above and ends here.
  return 0.0f;  // below 0, or NaN
}

bool find_texture(const aiMaterial& material, aiTextureType type, MaterialLook& look) {
  if (material.GetTextureCount(type) == 0) return false;
  aiString path;
  unsigned uv_channel = 0;
  // Both directions start as Wrap for a material that does not name its own modes.
  aiTextureMapMode modes[2] = {aiTextureMapMode_Wrap, aiTextureMapMode_Wrap};
  if (material.GetTexture(type, 0, &path, nullptr, &uv_channel, nullptr, nullptr, modes) !=
          AI_SUCCESS ||
      path.length == 0)
    return false;
  look.texture.assign(path.C_Str(), path.length);
  look.uv_channel = uv_channel;
  look.wrap_u = modes[0];
  look.wrap_v = modes[1];
  return true;
}

}  // namespace

ColourKey key_of(const Vec3f& colour) {
  return ColourKey{written_value(colour.x), written_value(colour.y), written_value(colour.z)};
}

std::int32_t add_colour(ColourTable& table, const Vec3f& colour) {
  auto [entry, added] =
      table.numbers.try_emplace(key_of(colour), static_cast<std::int32_t>(table.colours.size()));
  if (added) {
    table.colours.push_back(colour);
    table.faces.push_back(0);
  }
  // The face count goes up for new and repeated colours alike.
  ++table.faces[static_cast<std::size_t>(entry->second)];
  return entry->second;
}

std::int32_t number_of_colour(const ColourTable& table, const Vec3f& colour) {
  // at throws std::out_of_range for a colour that was never added.
  return table.numbers.at(key_of(colour));
}

Surfaces number_surfaces(const ColourTable& table, std::size_t limit) {
  // A limit of 0 is taken as 1.
  Palette palette = choose_palette(table.colours, table.faces, limit < 1 ? 1 : limit);
  Surfaces surfaces;
  std::vector<std::int32_t> of_entry(palette.colours.size(), -1);
  surfaces.of_colour.reserve(table.colours.size());
  // Surfaces are numbered at the first table colour that uses each palette entry. For example,
  // entries {2,0,2} give of_colour {0,1,0}, and palette entries that no colour uses get no
  // surface.
  for (std::int32_t entry : palette.entry) {
    std::int32_t& number = of_entry[static_cast<std::size_t>(entry)];
    if (number < 0) {
      number = static_cast<std::int32_t>(surfaces.colours.size());
      surfaces.colours.push_back(palette.colours[static_cast<std::size_t>(entry)]);
    }
    surfaces.of_colour.push_back(number);
  }
  return surfaces;
}

Vec3f clamp_colour(const Vec3f& colour, int& clamped) {
  return Vec3f{clamp_component(colour.x, clamped), clamp_component(colour.y, clamped),
               clamp_component(colour.z, clamped)};
}

MaterialLook look_of(const aiMaterial& material) {
  MaterialLook look;
  aiColor4D colour;
  if (material.Get(AI_MATKEY_BASE_COLOR, colour) == AI_SUCCESS ||
      material.Get(AI_MATKEY_COLOR_DIFFUSE, colour) == AI_SUCCESS) {
    look.has_colour = true;
    look.colour = clamp_colour(Vec3f{colour.r, colour.g, colour.b}, look.clamped);
  }
  // The diffuse image is looked for only when there is no base colour image.
  if (!find_texture(material, aiTextureType_BASE_COLOR, look))
    find_texture(material, aiTextureType_DIFFUSE, look);
  return look;
}

}  // namespace meshimport
