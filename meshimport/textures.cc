#include "textures.h"

#include <assimp/scene.h>
#include <stb_image.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace meshimport {
namespace {

struct FreeImage {
  void operator()(unsigned char* pixels) const { stbi_image_free(pixels); }
};

bool decode(const void* data, std::size_t size, Image& image) {
  if (data == nullptr || size == 0 || size > 0x7fffffff) return false;
  int width = 0, height = 0, channels = 0;
  std::unique_ptr<unsigned char, FreeImage> pixels(
      stbi_load_from_memory(static_cast<const unsigned char*>(data), static_cast<int>(size), &width,
                            &height, &channels, 3));
  if (!pixels || width <= 0 || height <= 0) return false;
  image.width = width;
  image.height = height;
  image.rgb.assign(pixels.get(), pixels.get() + std::size_t(width) * std::size_t(height) * 3);
  return true;
}

// A texture held by the scene: compressed file bytes (height 0) or texels.
bool decode_embedded(const aiTexture& texture, Image& image) {
  if (texture.pcData == nullptr || texture.mWidth == 0) return false;
  if (texture.mHeight == 0) return decode(texture.pcData, texture.mWidth, image);
  image.width = static_cast<int>(texture.mWidth);
  image.height = static_cast<int>(texture.mHeight);
  std::size_t count = std::size_t(texture.mWidth) * texture.mHeight;
  image.rgb.resize(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    image.rgb[3 * i] = texture.pcData[i].r;
    image.rgb[3 * i + 1] = texture.pcData[i].g;
    image.rgb[3 * i + 2] = texture.pcData[i].b;
  }
  return true;
}

// A regular file only: a pipe of that name would wait for a writer.
bool read_file(const std::string& path, std::vector<unsigned char>& bytes) {
  bytes.clear();
  struct stat status;
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  unsigned char block[1 << 16];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0)
    bytes.insert(bytes.end(), block, block + got);
  bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

std::string short_name(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

const aiTexture* embedded_texture(const aiScene& scene, const std::string& path) {
  if (scene.mTextures == nullptr) return nullptr;
  if (path[0] == '*') {
    char* end = nullptr;
    unsigned long index = std::strtoul(path.c_str() + 1, &end, 10);
    if (end == path.c_str() + 1 || *end != '\0' || index >= scene.mNumTextures) return nullptr;
    return scene.mTextures[index];
  }
  std::string name = short_name(path);
  for (unsigned i = 0; i < scene.mNumTextures; ++i) {
    const aiTexture* texture = scene.mTextures[i];
    if (texture != nullptr && short_name(texture->mFilename.C_Str()) == name) return texture;
  }
  return nullptr;
}

// A file beside the model whose name differs only in case, as names written
// on systems that ignore case often do.
std::string name_in_any_case(const std::string& folder, const std::string& name) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder.empty() ? "." : folder, error);
  if (error) return "";
  for (const auto& entry : entries) {
    std::string candidate = entry.path().filename().string();
    if (candidate.size() == name.size() &&
        std::equal(candidate.begin(), candidate.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        }))
      return folder + candidate;
  }
  return "";
}

// A file path as a material names it: relative to the model's folder, with
// the other system's separators, or by its name alone beside the model, in
// any case.
bool decode_file(const std::string& folder, const std::string& path, Image& image) {
  std::string slashed = path;
  for (char& c : slashed)
    if (c == '\\') c = '/';
  std::vector<std::string> tries;
  if (!slashed.empty() && slashed[0] == '/') tries.push_back(slashed);
  tries.push_back(folder + slashed);
  tries.push_back(folder + short_name(slashed));
  std::vector<unsigned char> bytes;
  for (const std::string& candidate : tries)
    if (read_file(candidate, bytes)) return decode(bytes.data(), bytes.size(), image);
  std::string any_case = name_in_any_case(folder, short_name(slashed));
  return !any_case.empty() && read_file(any_case, bytes) &&
         decode(bytes.data(), bytes.size(), image);
}

// A texel index brought inside 0..size-1.
int wrap_index(int index, int size, int mode) {
  if (mode == aiTextureMapMode_Wrap) {
    index %= size;
    return index < 0 ? index + size : index;
  }
  if (mode == aiTextureMapMode_Mirror) {
    int period = 2 * size;
    index %= period;
    if (index < 0) index += period;
    return index < size ? index : period - 1 - index;
  }
  return index < 0 ? 0 : index >= size ? size - 1 : index;  // clamp, decal
}

// Texel coordinates far outside the image repeat or clamp alike; keeping
// them in int range first makes the conversion safe.
double bounded(double t) {
  if (!(t > -1e8)) return -1e8;  // NaN too
  return t < 1e8 ? t : 1e8;
}

}  // namespace

const Image* find_image(ImageCache& cache, const aiScene& scene, const std::string& path) {
  auto [entry, added] = cache.images.try_emplace(path);
  Image& image = entry->second;
  if (added && !path.empty()) {
    const aiTexture* texture = embedded_texture(scene, path);
    bool found = texture != nullptr
                     ? decode_embedded(*texture, image)
                     : path[0] != '*' && decode_file(cache.model_folder, path, image);
    if (!found) image = Image{};
  }
  return image.width > 0 ? &image : nullptr;
}

Vec3f sample_image(const Image& image, float u, float v, int wrap_u, int wrap_v) {
  // A decal shows the material's own colour outside the image.
  if ((wrap_u == aiTextureMapMode_Decal && !(u >= 0 && u <= 1)) ||
      (wrap_v == aiTextureMapMode_Decal && !(v >= 0 && v <= 1)))
    return Vec3f{1, 1, 1};
  // Texel centres sit at half-integers; image rows run downwards.
  double x = bounded(double{u} * image.width - 0.5);
  double y = bounded((1.0 - double{v}) * image.height - 0.5);
  double x0 = std::floor(x), y0 = std::floor(y);
  double fx = x - x0, fy = y - y0;
  int xs[2] = {wrap_index(int(x0), image.width, wrap_u),
               wrap_index(int(x0) + 1, image.width, wrap_u)};
  int ys[2] = {wrap_index(int(y0), image.height, wrap_v),
               wrap_index(int(y0) + 1, image.height, wrap_v)};
  double weights[2][2] = {{(1 - fx) * (1 - fy), fx * (1 - fy)}, {(1 - fx) * fy, fx * fy}};
  double sum[3] = {0, 0, 0};
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) {
      const std::uint8_t* texel =
          &image.rgb[(std::size_t(ys[j]) * std::size_t(image.width) + std::size_t(xs[i])) * 3];
      for (int c = 0; c < 3; ++c) sum[c] += weights[j][i] * texel[c];
    }
  }
  return Vec3f{float(sum[0] / 255), float(sum[1] / 255), float(sum[2] / 255)};
}

Vec3f face_image_colour(const Image& image, const aiVector3D* uvs, const aiFace& face, int wrap_u,
                        int wrap_v) {
  double centre_u = 0, centre_v = 0, r = 0, g = 0, b = 0;
  unsigned corners = face.mNumIndices;
  for (unsigned k = 0; k < corners; ++k) {
    const aiVector3D& uv = uvs[face.mIndices[k]];
    centre_u += uv.x;
    centre_v += uv.y;
    Vec3f c = sample_image(image, uv.x, uv.y, wrap_u, wrap_v);
    r += c.x;
    g += c.y;
    b += c.z;
  }
  Vec3f c =
      sample_image(image, float(centre_u / corners), float(centre_v / corners), wrap_u, wrap_v);
  double n = corners + 1.0;
  return Vec3f{float((r + c.x) / n), float((g + c.y) / n), float((b + c.z) / n)};
}

}  // namespace meshimport
