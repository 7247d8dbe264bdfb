// How each face of a mesh gets its colour: from the mesh's colour set, from
// its material's image, from its material's colour, or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "losses.h"
#include "mesh_placement.h"
#include "surfaces.h"
#include "textures.h"

struct aiFace;
struct aiMesh;
struct aiScene;

namespace meshimport {

enum class ColourSource { kNone, kMaterial, kCorners, kImage };

struct MeshColours {
  ColourSource source = ColourSource::kNone;
  Vec3f colour{};                       // kMaterial: the colour; kImage: the factor
  float corner_scale = 1;               // kCorners: 1/255 for colours stored as 0..255
  ImageSource* image_source = nullptr;  // kImage: where the image comes from
  const Image* image = nullptr;         // kImage: once decoded
  Vec3f material_colour{1, 1, 1};       // kImage: used when the image cannot be
  const aiVector3D* uvs = nullptr;
  int wrap_u = 0, wrap_v = 0;
};

// What the colours lost on the way, counted once per material or texture.
struct ColourLosses {
  std::size_t textures_unusable = 0;  // without coordinates (others: see ImageCache)
  std::size_t colours_clamped = 0;    // channels of material colours put inside 0..1
};

struct ColourContext {
  const aiScene& scene;
  bool use_textures;
  bool byte_colours;  // OFF, OBJ: whole-number corner colours above 1 are 0..255
  ImageCache images;
  std::vector<MeshColours> meshes;
  std::vector<bool> looked_up;
  std::vector<bool> material_counted;
  ColourLosses losses;
  std::vector<std::string> notes;  // lines about what was used instead
};

ColourContext make_colour_context(const aiScene& scene, bool use_textures, bool byte_colours,
                                  const SideFiles& side, std::uint64_t max_texture_pixels);

// The mesh's colouring, worked out on first use. An image is only found
// here, not decoded.
MeshColours& mesh_colours(ColourContext& context, unsigned mesh_index);

// A mesh coloured by an image: the image decoded (once for all its
// meshes). When it cannot be, the mesh takes its material's colour.
void ready_image(ColourContext& context, MeshColours& colours);

// The losses of the colouring, added to losses: lines naming textures and
// counts.
void add_colour_losses(const ColourContext& context, Losses& losses);

// The colour of one face of a mesh coloured by its corners or an image,
// inside 0..1; the channels that had to be put there are added to clamped.
Vec3f face_colour(const MeshColours& colours, const aiMesh& mesh, const aiFace& face, int& clamped);

}  // namespace meshimport
