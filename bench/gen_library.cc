// Writes a library of small old-syntax scenes for treelift's benchmark:
// COUNT scenes in folders of 100, each including the shared surfaces and
// one of 20 shared object files, plus a height field per folder. Fixed
// seed: the same bytes every time.
//   gen_library DIR COUNT

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

// One generator shared by every draw, so the output depends only on the order of the calls.
std::mt19937 random_bits(20261213);

// The integer part is n / 1000 - 50, in -50..49, and the fraction is n % 1000 without padding: n =
// 12345 gives "-38.345", n = 7005 gives "-43.5".
std::string number() {
  std::uniform_int_distribution<int> digits(0, 99999);
  int n = digits(random_bits);
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d", n / 1000 - 50, n % 1000);
  return text;
}

// Joins count values with single spaces. A count of 0 gives an empty string.
std::string numbers(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? " " : "") + number();
  return text;
}

// True only when every byte went out and the close succeeded. The file is closed even after a
// short write.
bool write(const std::filesystem::path& path, const std::string& text) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  return std::fclose(out) == 0 && written;
}

constexpr int kSharedObjects = 20;
constexpr int kPerFolder = 100;

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for a non-numeric COUNT, so that is rejected along with counts below 1.
  if (argc != 3 || std::atoi(argv[2]) < 1) {
    std::fprintf(stderr, "usage: gen_library DIR COUNT\n");
    return 2;
  }
  std::filesystem::path root = argv[1];
  int count = std::atoi(argv[2]);
  std::filesystem::create_directories(root / "shared");
  std::string surfaces;
  for (int s = 0; s < 8; ++s) {
    surfaces += "surface s" + std::to_string(s) + " " + numbers(12) + " 1\n";
  }
  bool ok = write(root / "shared/surfaces.inc", surfaces);
  // Each shared object file defines thing k as six spheres on surfaces s0 to s5.
  for (int k = 0; k < kSharedObjects; ++k) {
    std::string objects = "define thing" + std::to_string(k) + "\n";
    for (int i = 0; i < 6; ++i)
      objects += "sphere s" + std::to_string(i % 8) + " " + numbers(4) + "\n";
    objects += "defend\n";
    // Once a write fails, the && skips every later write, but the text is still built and its
    // numbers still drawn.
    ok = ok && write(root / ("shared/objects_" + std::to_string(k) + ".inc"), objects);
  }
  for (int n = 0; n < count; ++n) {
    // Scene n goes to folder n / 100: scenes 0..99 to group_0, scene 100 to group_1.
    std::filesystem::path folder = root / ("group_" + std::to_string(n / kPerFolder));
    // The first scene of each folder creates it and its land.hf: 40 bytes, a 4-byte field whose
    // low byte is 3, then nine 4-byte fields, all zero.
    if (n % kPerFolder == 0) {
      std::filesystem::create_directories(folder);
      std::string hf(4 + 4 * 9, '\0');
      hf[0] = 3;
      ok = ok && write(folder / "land.hf", hf);
    }
    std::string scene = "/* scene " + std::to_string(n) + " */\n";
    // The ../shared path holds because every scene sits one folder below the root.
    scene += "#include \"../shared/surfaces.inc\"\n";
    // The same n % 20 picks the object instanced on the "object thing" line, so the name is always
    // defined.
    scene += "#include \"../shared/objects_" + std::to_string(n % kSharedObjects) + ".inc\"\n";
    scene += "eyep " + numbers(3) + "\nlookp 0 0 0\nup 0 0 1\nfov 40\nscreen 320 240\n";
    scene += "light 1 point " + numbers(3) + "\n";
    for (int i = 0; i < 12; ++i) {
      scene += "sphere s" + std::to_string(i % 8) + " " + numbers(4) + "\n";
      scene += "box s" + std::to_string((i + 3) % 8) + " " + numbers(6) + "\n";
    }
    scene +=
        "object thing" + std::to_string(n % kSharedObjects) + " translate " + numbers(3) + "\n";
    // land.hf has no folder in its name: it is the file written beside the scene.
    scene += "heightfield s1 land.hf\n";
    ok = ok && write(folder / ("scene_" + std::to_string(n) + ".old"), scene);
  }
  // A single message covers any failed write, without naming the file.
  if (!ok) {
    std::fprintf(stderr, "gen_library: cannot write below %s\n", argv[1]);
    return 1;
  }
  return 0;
}
