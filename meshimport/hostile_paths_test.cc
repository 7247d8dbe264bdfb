// What a model names is not trusted: a texture, material library or buffer
// outside the model's folder (absolute, "..", a symlink leading out, a
// device) is not read; a FIFO or socket is refused at once; an image whose
// header claims more pixels than allowed is not decoded. Each is a line
// naming the file, and the model still converts. A table of cases, each
// made at test time in a folder of its own, with files outside the model's
// folder that would show in the output if they were read.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "memory_limit.h"
#include "meshimport.h"
#include "test_support.h"

namespace meshimport {
namespace {

RunResult run(const std::vector<std::string>& args) {
  return run_capturing(
      [&](std::FILE* out, std::FILE* err) { return run_meshimport(args, out, err); });
}

// A binary PPM of one colour.
std::string ppm(int width, int height, unsigned char r, unsigned char g, unsigned char b) {
  std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int i = 0; i < width * height; ++i) bytes += {char(r), char(g), char(b)};
  return bytes;
}

std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string big_endian(std::uint32_t value) {
  return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string png_chunk(const std::string& type, const std::string& data) {
  return big_endian(static_cast<std::uint32_t>(data.size())) + type + data +
         big_endian(crc32(type + data));
}

// A PNG of a few dozen bytes whose header claims an 8-bit RGB image of
// width x height; its pixel data is a few bytes of nothing.
std::string png_claiming(std::uint32_t width, std::uint32_t height) {
  std::string header = big_endian(width) + big_endian(height) + std::string("\x08\x02\0\0\0", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) +
         png_chunk("IDAT", std::string("\x78\x01\x01\x00\x00\xff\xff\x00\x00\x00\x01", 11)) +
         png_chunk("IEND", "");
}

constexpr const char* kTexturedTriangle =
    "mtllib m.mtl\nusemtl painted\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
    "f 1/1 2/2 3/3\n";

// Every file and folder under root, with its size: what a run may not change.
std::set<std::string> listing(const std::string& root) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::error_code ignored;
    auto size = entry.is_regular_file(ignored) ? entry.file_size(ignored) : 0;
    names.insert(entry.path().string() + " " + std::to_string(size));
  }
  return names;
}

// A folder holding outside/ (a red image the model may not read) and
// model/ (the model, its own blue image, and the hostile names beside it).
struct Layout {
  ScratchDirectory root;
  std::string model_folder, outside;
  Layout() {
    model_folder = root.path() + "/model";
    outside = root.path() + "/outside";
    ::mkdir(model_folder.c_str(), 0755);
    ::mkdir(outside.c_str(), 0755);
    root.write("outside/secret.ppm", ppm(1, 1, 255, 0, 0));
    root.write("outside/x.mtl", "newmtl painted\nKd 1 0 0\n");
    root.write("model/own.ppm", ppm(2, 2, 0, 0, 255));
    root.write("model/big.png", png_claiming(26000, 26000));
    root.write("model/huge.png", png_claiming(9000, 9000));
    std::filesystem::create_symlink("../outside/secret.ppm", model_folder + "/link.ppm");
    ::mkfifo((model_folder + "/pipe.ppm").c_str(), 0600);
    ::mkfifo((model_folder + "/pipe.mtl").c_str(), 0600);
  }
  std::string model(const std::string& obj, const std::string& mtl) {
    root.write("model/m.mtl", mtl);
    return root.write("model/m.obj", obj);
  }
};

// Binds a socket of that name, closed and removed when it goes.
struct BoundSocket {
  int fd = -1;
  explicit BoundSocket(const std::string& path) {
    fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd >= 0 && path.size() < sizeof address.sun_path) {
      path.copy(address.sun_path, path.size());
      ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
  }
  ~BoundSocket() {
    if (fd >= 0) ::close(fd);
  }
};

// Runs meshimport while watching the model's FIFOs: a writer can open one
// without waiting only when a reader has it open, which is what must never
// happen. A reader found so is let go (the FIFO closed), so that a fault
// makes the test fail instead of hang.
RunResult run_watching_fifos(const std::vector<std::string>& args,
                             const std::vector<std::string>& fifos, bool& a_fifo_was_opened) {
  std::atomic<bool> done{false};
  std::atomic<bool> opened{false};
  std::thread watcher([&] {
    while (!done) {
      for (const std::string& fifo : fifos) {
        int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          opened = true;
          ::close(fd);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  RunResult result = run(args);
  done = true;
  watcher.join();
  a_fifo_was_opened = opened;
  return result;
}

struct TextureCase {
  const char* texture;  // as the material names it
  std::vector<std::string> options;
  const char* line;    // the line after "meshimport: FILE: "; "" for none
  const char* colour;  // the surface's colour text
};

constexpr const char* kWhite = "1.000000 1.000000 1.000000";
constexpr const char* kRed = "1.000000 0.000000 0.000000";
constexpr const char* kBlue = "0.000000 0.000000 1.000000";
constexpr const char* kOutside =
    ": not read: outside the model's folder (--allow-outside-paths reads it)";

TEST(HostilePaths, TexturesAreReadOnlyFromTheModelsFolderAndOnlyWhenRegular) {
  const std::string outside = std::string(kOutside);
  const TextureCase cases[] = {
      {"/etc/passwd", {}, "texture /etc/passwd", kWhite},
      {"../outside/secret.ppm", {}, "texture ../outside/secret.ppm", kWhite},
      {"..\\outside\\secret.ppm", {}, "texture ..\\outside\\secret.ppm", kWhite},
      {"link.ppm", {}, "texture link.ppm", kWhite},
      {"/dev/zero", {}, "texture /dev/zero", kWhite},
      {"/proc/self/environ", {}, "texture /proc/self/environ", kWhite},
      {"pipe.ppm", {}, "texture pipe.ppm: not read: not a regular file", kWhite},
      {"sock.ppm", {}, "texture sock.ppm: not read: not a regular file", kWhite},
      {"big.png", {}, "texture big.png: not decoded: too large for the image decoder", kWhite},
      {"huge.png",
       {},
       "texture huge.png: not decoded: 9000 x 9000 pixels, over the limit of 67108864 "
       "(see --max-texture-pixels)",
       kWhite},
      {"own.ppm",
       {"--max-texture-pixels", "3"},
       "texture own.ppm: not decoded: 2 x 2 pixels, over the limit of 3 (see "
       "--max-texture-pixels)",
       kWhite},
      // What is allowed is read: the model's own image, in any case and
      // without its extension, and the outside one when the user says so.
      {"own.ppm", {}, "", kBlue},
      {"OWN.PPM", {}, "", kBlue},
      {"own", {}, "", kBlue},
      {"textures/own", {}, "", kBlue},
      {"../outside/secret.ppm", {"--allow-outside-paths"}, "", kRed},
      {"link.ppm", {"--allow-outside-paths"}, "", kRed},
  };
  for (const TextureCase& c : cases) {
    Layout layout;
    BoundSocket socket(layout.model_folder + "/sock.ppm");
    std::string file = layout.model(
        kTexturedTriangle, std::string("newmtl painted\nKd 1 1 1\nmap_Kd ") + c.texture + "\n");
    std::set<std::string> before = listing(layout.root.path());
    std::vector<std::string> args = c.options;
    // Under a cap far below what decoding any of the claimed images would
    // take: the refusals come before any allocation for them.
    if (memory_cap_available()) args.insert(args.end(), {"--memory-limit", "96M"});
    args.push_back(file);
    bool fifo_opened = false;
    RunResult result = run_watching_fifos(args, {layout.model_folder + "/pipe.ppm"}, fifo_opened);
    EXPECT_EQ(result.status, 0) << c.texture << ": " << result.err;
    EXPECT_FALSE(fifo_opened) << c.texture;
    std::string line = c.line;
    if (!line.empty() && line.find(": not ") == std::string::npos) line += outside;
    EXPECT_EQ(result.err, line.empty() ? "" : "meshimport: " + file + ": " + line + "\n")
        << c.texture;
    EXPECT_EQ(result.out.find(std::string("surface poly_surf0 0 0 0  ") + c.colour), 0u)
        << c.texture << ": " << result.out;
    EXPECT_EQ(listing(layout.root.path()), before) << c.texture;
  }
}

// The same for the files the import library opens itself: a material
// library outside the folder or a FIFO is not read (the material stays
// undefined), and a glTF buffer outside the folder ends the import naming it.
TEST(HostilePaths, LibraryFilesAreHeldToTheModelsFolder) {
  struct Case {
    const char* obj;
    const char* lines;  // after "meshimport: FILE: ", one per line
  };
  const Case cases[] = {
      {"mtllib ../outside/x.mtl\n",
       "file ../outside/x.mtl: not read: outside the model's folder "
       "(--allow-outside-paths reads it)\n"},
      {"mtllib /etc/passwd\n",
       "material library /etc/passwd: not read: outside the model's folder "
       "(--allow-outside-paths reads it)\n"},
      {"mtllib pipe.mtl\n", "file pipe.mtl: not read: not a regular file\n"},
  };
  for (const Case& c : cases) {
    Layout layout;
    std::string file = layout.model(std::string(c.obj) +
                                        "usemtl painted\nv 0 0 0\nv 1 0 0\n"
                                        "v 0 1 0\nf 1 2 3\n",
                                    "");
    std::set<std::string> before = listing(layout.root.path());
    bool fifo_opened = false;
    RunResult result = run_watching_fifos({file}, {layout.model_folder + "/pipe.mtl"}, fifo_opened);
    EXPECT_EQ(result.status, 0) << c.obj << result.err;
    EXPECT_FALSE(fifo_opened) << c.obj;
    EXPECT_EQ(result.err.find("meshimport: " + file + ": " + c.lines), 0u) << c.obj << result.err;
    EXPECT_EQ(result.out.find(std::string("surface poly_surf0 0 0 0  0.600000")), 0u)
        << c.obj << result.out;
    EXPECT_EQ(listing(layout.root.path()), before) << c.obj;
  }
}

TEST(HostilePaths, GltfBufferOutsideTheFolderEndsTheImportNamingIt) {
  Layout layout;
  // Three corners as 32-bit floats, in a buffer beside the model and a
  // copy outside its folder.
  std::string corners(
      "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x80\x3f\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x80\x3f\0\0\0\0", 36);
  layout.root.write("outside/b.bin", corners);
  std::string gltf =
      "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
      "\"nodes\":[{\"mesh\":0}],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0}}]}],"
      "\"buffers\":[{\"byteLength\":36,\"uri\":\"../outside/b.bin\"}],"
      "\"bufferViews\":[{\"buffer\":0,\"byteLength\":36}],"
      "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\","
      "\"min\":[0,0,0],\"max\":[1,1,0]}]}";
  std::string file = layout.root.write("model/m.gltf", gltf);
  RunResult result = run({file});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.find("meshimport: " + file + ": file ../outside/b.bin" + kOutside + "\n"),
            0u)
      << result.err;
  EXPECT_EQ(result.out, "");
  layout.root.write("model/b.bin", corners);
  layout.root.write("model/m.gltf", gltf.replace(gltf.find("../outside/"), 11, ""));
  RunResult inside = run({file});
  EXPECT_EQ(inside.status, 0) << inside.err;
}

// An image whose header claims 9000 x 9000 pixels, when the pixel limit is
// lifted, needs 243 MB to decode: under a smaller memory cap the decode
// fails for want of memory, which the line says, and the model converts.
TEST(HostilePaths, ImageDecodeOutOfMemoryIsALineSayingSo) {
  if (!memory_cap_available()) GTEST_SKIP() << "no memory cap beside an address sanitizer";
  Layout layout;
  layout.root.write("model/claim.ppm", "P6\n9000 9000\n255\n\x01\x02\x03");
  std::string file = layout.model(kTexturedTriangle, "newmtl painted\nmap_Kd claim.ppm\n");
  RunResult result = run({"--max-texture-pixels", "none", "--memory-limit", "160M", file});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err,
            "meshimport: " + file + ": texture claim.ppm: not decoded: out of memory\n");
}

}  // namespace
}  // namespace meshimport
