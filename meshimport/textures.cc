#include "textures.h"

#include <assimp/scene.h>
#include <stb_image.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

namespace meshimport {
namespace {

struct FreeImage {
  void operator()(unsigned char* pixels) const { stbi_image_free(pixels); }
};

enum class Decoded { ok, undecodable, too_large, out_of_memory };

// The size first, then the pixels: a few bytes of header may claim an image
// of gigabytes, which is refused before anything is allocated for it.
Decoded decode(const void* data, std::size_t size, std::uint64_t max_pixels, Image& image) {
  if (data == nullptr || size == 0 || size > INT_MAX) return Decoded::undecodable;
  const auto* bytes = static_cast<const unsigned char*>(data);
  int length = static_cast<int>(size);
  int width = 0, height = 0, channels = 0;
  if (stbi_info_from_memory(bytes, length, &width, &height, &channels) && width > 0 && height > 0) {
    image.width = width;  // kept for the message
    image.height = height;
    if (std::uint64_t(width) * std::uint64_t(height) > max_pixels) return Decoded::too_large;
  }
  std::unique_ptr<unsigned char, FreeImage> pixels(
      stbi_load_from_memory(bytes, length, &width, &height, &channels, 3));
  if (!pixels) {
    // The decoder's own limit (a gigabyte decoded) says "too large".
    const char* reason = stbi_failure_reason();
    if (reason != nullptr && std::strcmp(reason, "outofmem") == 0) return Decoded::out_of_memory;
    if (reason != nullptr && std::strcmp(reason, "too large") == 0) return Decoded::too_large;
    return Decoded::undecodable;
  }
  if (width <= 0 || height <= 0) return Decoded::undecodable;
  if (std::uint64_t(width) * std::uint64_t(height) > max_pixels) return Decoded::too_large;
  image.width = width;
  image.height = height;
  image.rgb.assign(pixels.get(), pixels.get() + std::size_t(width) * std::size_t(height) * 3);
  return Decoded::ok;
}

// A texture held by the scene: compressed file bytes (height 0) or texels.
Decoded decode_embedded(const aiTexture& texture, std::uint64_t max_pixels, Image& image) {
  if (texture.pcData == nullptr || texture.mWidth == 0) return Decoded::undecodable;
  if (texture.mHeight == 0) return decode(texture.pcData, texture.mWidth, max_pixels, image);
  image.width = static_cast<int>(texture.mWidth);
  image.height = static_cast<int>(texture.mHeight);
  std::size_t count = std::size_t(texture.mWidth) * texture.mHeight;
  if (count > max_pixels || texture.mWidth > INT_MAX || texture.mHeight > INT_MAX)
    return Decoded::too_large;
  image.rgb.resize(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    image.rgb[3 * i] = texture.pcData[i].r;
    image.rgb[3 * i + 1] = texture.pcData[i].g;
    image.rgb[3 * i + 2] = texture.pcData[i].b;
  }
  return Decoded::ok;
}

// The bytes of an opened regular file, no more than the size it had when
// opened (a file that grows meanwhile does not make the read go on).
bool read_opened(int fd, long long size, std::vector<unsigned char>& bytes) {
  if (size < 0 || size > INT_MAX) return false;
  bytes.resize(static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return true;
}

std::string short_name(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int embedded_index(const aiScene& scene, const std::string& path) {
  if (scene.mTextures == nullptr) return -1;
  if (path[0] == '*') {
    char* end = nullptr;
    unsigned long index = std::strtoul(path.c_str() + 1, &end, 10);
    if (end == path.c_str() + 1 || *end != '\0' || index >= scene.mNumTextures) return -1;
    return static_cast<int>(index);
  }
  std::string name = short_name(path);
  for (unsigned i = 0; i < scene.mNumTextures; ++i) {
    const aiTexture* texture = scene.mTextures[i];
    if (texture != nullptr && short_name(texture->mFilename.C_Str()) == name)
      return static_cast<int>(i);
  }
  return -1;
}

std::string lower_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The model folder's names by their lower case, listed once however many
// textures are missing: names written on systems that ignore case often
// differ from the file's in case only.
const std::string* name_in_any_case(ImageCache& cache, const std::string& name) {
  if (!cache.folder_listed) {
    cache.folder_listed = true;
    std::error_code error;
    const std::string& folder = cache.side.folder;
    std::filesystem::directory_iterator entries(folder.empty() ? "." : folder, error);
    for (auto it = entries; !error && it != std::filesystem::directory_iterator();
         it.increment(error)) {
      std::string candidate = it->path().filename().string();
      cache.folder_names.try_emplace(lower_case(candidate), candidate);
    }
  }
  auto found = cache.folder_names.find(lower_case(name));
  return found == cache.folder_names.end() ? nullptr : &found->second;
}

// Extensions tried for a name that has none, as some formats write them.
constexpr const char* kImageExtensions[] = {".png", ".tga", ".jpg", ".jpeg", ".bmp", ".ppm",
                                            ".pgm", ".psd", ".gif", ".hdr",  ".pic", ".pnm"};

bool has_extension(const std::string& name) {
  std::size_t dot = name.find_last_of('.');
  return dot != std::string::npos && dot + 1 < name.size();
}

// What looking for a file met on the way, for the line that says why none
// was used.
struct Search {
  bool outside = false;      // a name outside the model's folder, not looked at
  bool not_regular = false;  // a name that is a FIFO, device, folder ...
  std::string found;         // resolved path of the first regular file
};

void try_candidate(const ImageCache& cache, const std::string& candidate, Search& search) {
  if (!search.found.empty()) return;
  if (!may_read(cache.side, candidate)) {
    search.outside = true;
    return;
  }
  struct stat status {};
  if (::stat(candidate.c_str(), &status) != 0) return;
  if (!S_ISREG(status.st_mode)) {
    search.not_regular = true;
    return;
  }
  search.found = regular_file::resolved_path(candidate);
}

// A file path as a material names it: relative to the model's folder, with
// the other system's separators, or by its name alone beside the model, in
// any case; each with the usual extensions when the name has none.
Search search_file(ImageCache& cache, const std::string& path) {
  std::string slashed = path;
  for (char& c : slashed)
    if (c == '\\') c = '/';
  const std::string& folder = cache.side.folder;
  std::string alone = short_name(slashed);
  std::vector<std::string> tries;
  tries.push_back(!slashed.empty() && slashed[0] == '/' ? slashed : folder + slashed);
  tries.push_back(folder + alone);
  if (!has_extension(alone)) {
    std::size_t named = tries.size();
    for (std::size_t t = 0; t < named; ++t)
      for (const char* extension : kImageExtensions) tries.push_back(tries[t] + extension);
  }
  Search search;
  for (const std::string& candidate : tries) try_candidate(cache, candidate, search);
  if (search.found.empty()) {
    if (const std::string* any_case = name_in_any_case(cache, alone))
      try_candidate(cache, folder + *any_case, search);
  }
  if (search.found.empty() && !has_extension(alone)) {
    for (const char* extension : kImageExtensions)
      if (const std::string* any_case = name_in_any_case(cache, alone + extension))
        try_candidate(cache, folder + *any_case, search);
  }
  return search;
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

ImageSource* find_image_source(ImageCache& cache, const aiScene& scene, const std::string& path) {
  auto [entry, added] = cache.by_name.try_emplace(path, nullptr);
  if (!added || path.empty()) return entry->second;
  std::string key;
  int embedded = embedded_index(scene, path);
  if (embedded >= 0) {
    key.assign(1, '*');
    key.append(std::to_string(embedded));
  } else if (path[0] != '*') {
    Search search = search_file(cache, path);
    if (search.found.empty()) {
      if (search.outside)
        add_line(cache.problems, "texture " + path +
                                     ": not read: outside the model's folder "
                                     "(--allow-outside-paths reads it)");
      else if (search.not_regular)
        add_line(cache.problems, "texture " + path + ": not read: not a regular file");
      else
        ++cache.not_found;
      return nullptr;
    }
    key = search.found;
  } else {
    ++cache.not_found;
    return nullptr;
  }
  // One file named several ways is one source, decoded once.
  std::unique_ptr<ImageSource>& source = cache.sources[key];
  if (!source) {
    source = std::make_unique<ImageSource>();
    source->shown = path;
    source->embedded = embedded;
    if (embedded < 0) source->file = key;
  }
  entry->second = source.get();
  return source.get();
}

const Image* decoded_image(ImageCache& cache, const aiScene& scene, ImageSource& source) {
  if (!source.decoded) {
    source.decoded = true;
    Decoded result = Decoded::undecodable;
    try {
      if (source.embedded >= 0) {
        const aiTexture* texture = scene.mTextures[source.embedded];
        if (texture != nullptr) result = decode_embedded(*texture, cache.max_pixels, source.image);
      } else {
        // Opened again by its resolved name, and again held to the folder:
        // the file may have been swapped for a link or a pipe meanwhile.
        SideFile opened = open_side_file(cache.side, source.file);
        std::vector<unsigned char> bytes;
        if (opened.problem != SideProblem::none) {
          add_line(cache.problems, "texture " + source.shown + ": " + problem_words(opened));
          result = Decoded::ok;  // named already
        } else {
          bool read = read_opened(opened.file.fd, opened.file.size_bytes, bytes);
          ::close(opened.file.fd);
          if (!read) {
            add_line(cache.problems, "texture " + source.shown + ": not read: too large");
            result = Decoded::ok;
          } else {
            result = decode(bytes.data(), bytes.size(), cache.max_pixels, source.image);
          }
        }
      }
    } catch (const std::bad_alloc&) {
      result = Decoded::out_of_memory;
    }
    if (result == Decoded::too_large && source.image.width > 0)
      add_line(cache.problems,
               "texture " + source.shown + ": not decoded: " + std::to_string(source.image.width) +
                   " x " + std::to_string(source.image.height) + " pixels, over the limit of " +
                   std::to_string(cache.max_pixels) + " (see --max-texture-pixels)");
    else if (result == Decoded::too_large)
      add_line(cache.problems,
               "texture " + source.shown + ": not decoded: too large for the image decoder");
    else if (result == Decoded::out_of_memory)
      add_line(cache.problems, "texture " + source.shown + ": not decoded: out of memory");
    else if (result == Decoded::undecodable)
      ++cache.not_found;
    if (source.image.rgb.empty()) source.image = Image{};
  }
  return source.image.width > 0 ? &source.image : nullptr;
}

void done_with(ImageSource& source) {
  if (source.uses_left > 0 && --source.uses_left == 0) {
    source.image = Image{};  // and nothing samples it again
  }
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
