// Base colour images: found beside the model or inside it, measured before
// they are decoded, decoded once, sampled over a face, and freed when the
// faces that use them are coloured.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "losses.h"
#include "mesh_placement.h"
#include "side_files.h"

#include <assimp/mesh.h>

struct aiScene;

namespace meshimport {

// A decoded image, 8-bit RGB, rows from the top.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// One image file or embedded texture, however many names lead to it.
struct ImageSource {
  std::string shown;          // the name a material gave it, for messages
  std::string file;           // resolved path; empty for an embedded texture
  int embedded = -1;          // index in the scene's textures
  bool decoded = false;       // decode tried (image empty when it failed)
  std::size_t uses_left = 0;  // placed meshes still to be coloured by it
  Image image;
};

struct ImageCache {
  SideFiles side;                                               // where files may come from
  std::uint64_t max_pixels = 0;                                 // a larger image is not decoded
  std::map<std::string, ImageSource*> by_name;                  // nullptr: not found or refused
  std::map<std::string, std::unique_ptr<ImageSource>> sources;  // by file or "*N"
  bool folder_listed = false;
  std::map<std::string, std::string> folder_names;  // the model folder's, by lower case
  std::vector<std::string> problems;                // lines naming textures refused or not decoded
  std::size_t not_found = 0;                        // names that led to no file (counted once each)
};

// The image source a material's path names: embedded in the scene ("*N",
// or a name one of the scene's textures carries) or a file, relative to
// the model's folder, looked for in the usual ways (the other system's
// separators, the name alone beside the model, in any case, with the usual
// extensions when it has none). Nothing is decoded. Returns nullptr when
// there is no such file or it may not be read (a line in problems says
// why, or not_found counts it).
ImageSource* find_image_source(ImageCache& cache, const aiScene& scene, const std::string& path);

// The source's image, decoded on first use: its size is read first, and an
// image of more pixels than allowed, or one that runs out of memory, is a
// line in problems. Returns nullptr when it cannot be decoded.
const Image* decoded_image(ImageCache& cache, const aiScene& scene, ImageSource& source);

// One placed mesh is coloured: when it was the last to use the source, the
// image is freed.
void done_with(ImageSource& source);

// The image's colour at texture coordinates (u, v), v upwards, bilinear
// between texels, outside 0..1 as the wrap modes (aiTextureMapMode) say.
Vec3f sample_image(const Image& image, float u, float v, int wrap_u, int wrap_v);

// A face's colour from an image: the mean of the samples at its corners and
// at their centre. uvs are the mesh's texture coordinates (x = u, y = v).
Vec3f face_image_colour(const Image& image, const aiVector3D* uvs, const aiFace& face, int wrap_u,
                        int wrap_v);

}  // namespace meshimport
