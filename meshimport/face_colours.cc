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

MeshColours material_colours(ColourContext& context, const aiMesh& mesh) {
  MeshColours colours;
  const aiScene& scene = context.scene;
  if (mesh.mMaterialIndex >= scene.mNumMaterials || scene.mMaterials == nullptr ||
      scene.mMaterials[mesh.mMaterialIndex] == nullptr)
    return colours;
  MaterialLook look = look_of(*scene.mMaterials[mesh.mMaterialIndex]);
  bool first_use = !context.material_counted[mesh.mMaterialIndex];
  context.material_counted[mesh.mMaterialIndex] = true;
  if (first_use) context.losses.colours_clamped += static_cast<std::size_t>(look.clamped);
  if (look.has_colour) {
    colours.source = ColourSource::kMaterial;
    colours.colour = look.colour;
  }
  if (!context.use_textures || look.texture.empty()) return colours;
  bool known = context.images.images.count(look.texture) > 0;
  const Image* image = find_image(context.images, scene, look.texture);
  const aiVector3D* uvs = look.uv_channel < AI_MAX_NUMBER_OF_TEXTURECOORDS
                              ? mesh.mTextureCoords[look.uv_channel]
                              : nullptr;
  if (image == nullptr || uvs == nullptr) {
    // Counted once per image, or once per material without coordinates.
    if ((image == nullptr && !known) || (image != nullptr && first_use))
      ++context.losses.textures_unusable;
    return colours;
  }
  colours.source = ColourSource::kImage;
  if (!look.has_colour) colours.colour = Vec3f{1, 1, 1};
  colours.image = image;
  colours.uvs = uvs;
  colours.wrap_u = look.wrap_u;
  colours.wrap_v = look.wrap_v;
  return colours;
}

}  // namespace

ColourContext make_colour_context(const aiScene& scene, bool use_textures, bool off_colours,
                                  const std::string& model_folder) {
  ColourContext context{scene, use_textures, off_colours, ImageCache{model_folder, {}},
                        {},    {},           {},          {}};
  context.meshes.resize(scene.mNumMeshes);
  context.looked_up.assign(scene.mNumMeshes, false);
  context.material_counted.assign(scene.mNumMaterials, false);
  return context;
}

const MeshColours& mesh_colours(ColourContext& context, unsigned mesh_index) {
  MeshColours& colours = context.meshes[mesh_index];
  if (context.looked_up[mesh_index]) return colours;
  context.looked_up[mesh_index] = true;
  const aiMesh& mesh = *context.scene.mMeshes[mesh_index];
  if (mesh.mColors[0] != nullptr) {
    colours.source = ColourSource::kCorners;
    if (context.off_colours && stored_as_bytes(mesh)) colours.corner_scale = 1.0f / 255;
  } else {
    colours = material_colours(context, mesh);
  }
  return colours;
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
