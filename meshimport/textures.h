// Base colour images: found beside the model or inside it, decoded once,
// and sampled over a face.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mesh_placement.h"

#include <assimp/mesh.h>

struct aiScene;

namespace meshimport {

// A decoded image, 8-bit RGB, rows from the top.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// Images by the path a material names; a path that could not be found or
// decoded maps to an empty image.
struct ImageCache {
  std::string model_folder;  // where relative paths start ("" for none)
  std::map<std::string, Image> images;
};

// The image a material names: embedded in the scene ("*N", or a name one of
// the scene's textures carries) or a file, relative to the model's folder.
// Returns nullptr when it cannot be found or decoded.
const Image* find_image(ImageCache& cache, const aiScene& scene, const std::string& path);

// The image's colour at texture coordinates (u, v), v upwards, bilinear
// between texels, outside 0..1 as the wrap modes (aiTextureMapMode) say.
Vec3f sample_image(const Image& image, float u, float v, int wrap_u, int wrap_v);

// A face's colour from an image: the mean of the samples at its corners and
// at their centre. uvs are the mesh's texture coordinates (x = u, y = v).
Vec3f face_image_colour(const Image& image, const aiVector3D* uvs, const aiFace& face, int wrap_u,
                        int wrap_v);

}  // namespace meshimport
