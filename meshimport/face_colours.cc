#include "face_colours.h"

#include <assimp/scene.h>

#include <cmath>

namespace meshimport {
namespace {

// Colours written as whole numbers 0..255, as OFF allows, rather than
// fractions 0..1: every component whole and one of them above 1.
bool stored_as_bytes(const aiMesh& mesh) {
  bool above_one = false;
  for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
    const aiColor4D& c = mesh.mColors[0][v];
    for (float x : {c.r, c.g, c.b}) {
      if (x != std::floor(x)) return false;  // NaN too
      above_one = above_one || x > 1;
    }
  }
  return above_one;
}

// The texture coordinates an image is sampled at: the set the material asks
// for, or the mesh's only set when it has one and not that one (COLLADA
// files name sets the library numbers otherwise).
const aiVector3D* texture_coordinates(ColourContext& context, const aiMesh& mesh,
                                      const MaterialLook& look) {
  if (look.uv_channel < AI_MAX_NUMBER_OF_TEXTURECOORDS &&
      mesh.mTextureCoords[look.uv_channel] != nullptr)
    return mesh.mTextureCoords[look.uv_channel];
  unsigned sets = 0;
  for (unsigned c = 0; c < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++c)
    if (mesh.mTextureCoords[c] != nullptr) ++sets;
  if (sets != 1 || mesh.mTextureCoords[0] == nullptr) return nullptr;
  add_line(context.notes, "texture " + look.texture + ": texture coordinate set " +
                              std::to_string(look.uv_channel) +
                              " asked for is not in the mesh; its only set used");
  return mesh.mTextureCoords[0];
}

// Every mesh gets a colour the surfaces define: the material's, or white
// when the material has none (or the mesh names none).
MeshColours material_colours(ColourContext& context, const aiMesh& mesh) {
  MeshColours colours;
  colours.source = ColourSource::kMaterial;
  colours.colour = Vec3f{1, 1, 1};
  const aiScene& scene = context.scene;
  if (mesh.mMaterialIndex >= scene.mNumMaterials || scene.mMaterials == nullptr ||
      scene.mMaterials[mesh.mMaterialIndex] == nullptr)
    return colours;
  MaterialLook look = look_of(*scene.mMaterials[mesh.mMaterialIndex]);
  bool first_use = !context.material_counted[mesh.mMaterialIndex];
  context.material_counted[mesh.mMaterialIndex] = true;
  if (first_use) context.losses.colours_clamped += static_cast<std::size_t>(look.clamped);
  colours.colour = look.colour;  // white without one
  if (!context.use_textures || look.texture.empty()) return colours;
  ImageSource* source = find_image_source(context.images, scene, look.texture);
  if (source == nullptr) return colours;  // counted or named by the cache
  const aiVector3D* uvs = texture_coordinates(context, mesh, look);
  if (uvs == nullptr) {
    // Counted once per material without coordinates.
    if (first_use) ++context.losses.textures_unusable;
    return colours;
  }
  colours.source = ColourSource::kImage;
  colours.material_colour = look.colour;
  colours.image_source = source;
  colours.uvs = uvs;
  colours.wrap_u = look.wrap_u;
  colours.wrap_v = look.wrap_v;
  return colours;
}

}  // namespace

ColourContext make_colour_context(const aiScene& scene, bool use_textures, bool byte_colours,
                                  const SideFiles& side, std::uint64_t max_texture_pixels) {
  ColourContext context{scene, use_textures, byte_colours, ImageCache{}, {}, {}, {}, {}, {}};
  context.images.side = side;
  context.images.max_pixels = max_texture_pixels;
  context.meshes.resize(scene.mNumMeshes);
  context.looked_up.assign(scene.mNumMeshes, false);
  context.material_counted.assign(scene.mNumMaterials, false);
  return context;
}

MeshColours& mesh_colours(ColourContext& context, unsigned mesh_index) {
  MeshColours& colours = context.meshes[mesh_index];
  if (context.looked_up[mesh_index]) return colours;
  context.looked_up[mesh_index] = true;
  const aiMesh& mesh = *context.scene.mMeshes[mesh_index];
  if (mesh.mColors[0] != nullptr) {
    colours.source = ColourSource::kCorners;
    if (context.byte_colours && stored_as_bytes(mesh)) colours.corner_scale = 1.0f / 255;
  } else {
    colours = material_colours(context, mesh);
  }
  return colours;
}

void ready_image(ColourContext& context, MeshColours& colours) {
  if (colours.source != ColourSource::kImage || colours.image != nullptr) return;
  colours.image = decoded_image(context.images, context.scene, *colours.image_source);
  if (colours.image == nullptr) {
    colours.source = ColourSource::kMaterial;
    colours.colour = colours.material_colour;
  }
}

void add_colour_losses(const ColourContext& context, Losses& losses) {
  for (const std::string& line : context.images.problems) add_line(losses.named, line);
  for (const std::string& line : context.notes) add_line(losses.notes, line);
  losses.unusable_texture += context.losses.textures_unusable + context.images.not_found;
  losses.clamped_colours += context.losses.colours_clamped;
}

Vec3f face_colour(const MeshColours& colours, const aiMesh& mesh, const aiFace& face,
                  int& clamped) {
  if (colours.source == ColourSource::kImage) {
    Vec3f t = face_image_colour(*colours.image, colours.uvs, face, colours.wrap_u, colours.wrap_v);
    const Vec3f& f = colours.colour;
    return clamp_colour(Vec3f{t.x * f.x, t.y * f.y, t.z * f.z}, clamped);
  }
  // The mean of the corners' colours.
  double r = 0, g = 0, b = 0;
  for (unsigned k = 0; k < face.mNumIndices; ++k) {
    const aiColor4D& c = mesh.mColors[0][face.mIndices[k]];
    r += c.r;
    g += c.g;
    b += c.b;
  }
  double n = face.mNumIndices, scale = colours.corner_scale;
  return clamp_colour(Vec3f{float(r / n * scale), float(g / n * scale), float(b / n * scale)},
                      clamped);
}

}  // namespace meshimport
