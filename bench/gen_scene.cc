// Writes a number-heavy old-syntax scene of about the given size (MB) that
// uses every statement family. Fixed seed: the same bytes every time.
//   gen_scene MEGABYTES > scene.old

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

// One generator shared by every draw, so the same call order gives the same bytes.
std::mt19937 random_bits(20261212);

// n is drawn before the kind, and both draw orders shape the output.
std::string number() {
  std::uniform_int_distribution<int> digits(0, 999999), kind(0, 3);
  int n = digits(random_bits);
  char text[32];
  // Kind 0 gives 0..99; kind 1 gives n / 1000, a point, then n % 1000; kind 2 puts the whole draw
  // after the point, so n = 123456 gives "-6.123456"; kind 3 gives an exponent form, so the same n
  // gives "0.123456e-4".
  switch (kind(random_bits)) {
    case 0: std::snprintf(text, sizeof text, "%d", n % 100); break;
    case 1: std::snprintf(text, sizeof text, "%d.%d", n / 1000, n % 1000); break;
    case 2: std::snprintf(text, sizeof text, "-%d.%d", n % 10, n); break;
    default: std::snprintf(text, sizeof text, "0.%de-%d", n, n % 7); break;
  }
  return text;
}

std::string numbers(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? " " : "") + number();
  return text;
}

// A transform run with fixed 0 0 1 and one drawn number after rotate, and 12 numbers after
// transform. The continuation lines are tab-indented.
std::string transforms() {
  return " translate " + numbers(3) + "\n\trotate 0 0 1 " + number() + " scale " + numbers(3) +
         "\n\ttransform " + numbers(12) + "\n";
}

// The surface name s0 to s16 comes from i % 17, always one of the 17 surfaces the header defines.
std::string primitives(int i) {
  std::string s = "s" + std::to_string(i % 17);
  std::string text;
  text += "sphere " + s + " " + numbers(4) + transforms();
  text += "box " + s + " " + numbers(6) + " texture wood scale " + numbers(3) + "\n";
  text += "cylinder " + s + " " + numbers(7) + "\n";
  text += "cone " + s + " " + numbers(8) + " texture marble veins translate " + numbers(3) + "\n";
  text += "plane " + s + " " + numbers(6) + "\n";
  text += "triangle " + s + " " + numbers(9) + "\n";
  // The second triangle carries 18 numbers instead of 9, followed by a comment.
  text += "triangle " + s + " " + numbers(18) + " /* smooth */\n";
  text += "poly " + s + " " + numbers(15) + "\n";
  text += "superq " + s + " " + numbers(7) + "\n";
  text += "heightfield " + s + " hills.hf texture fbm " + numbers(4) + " 6 " + number() + "\n";
  return text;
}

// A define nested inside a define: the row's grid holds a cell built from one of each primitive
// and closed by list, and the cell is then instanced with transforms.
std::string definitions(int i) {
  std::string text = "define row" + std::to_string(i) + "\n\tgrid 8 1 1\n";
  text += "\tdefine cell" + std::to_string(i) + "\n" + primitives(i) + "\tlist\n\tdefend\n";
  text += "\tobject cell" + std::to_string(i) + transforms();
  // This surface takes its name from i itself, not i % 17.
  text += "\tsurface s" + std::to_string(i) + " " + numbers(15) + "\n";
  text += "defend texture checker s1 texture gloss " + number() + "\n";
  text += "object row" + std::to_string(i) + " translate " + numbers(3) + " texture bump 0.5\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  // 100 MB by default, counted as millions of bytes.
  double megabytes = argc > 1 ? std::atof(argv[1]) : 100;
  size_t target = static_cast<size_t>(megabytes * 1e6);
  std::string header =
      "/* benchmark scene */\n# 1 \"bench.old\"\noutfile bench.pic\nscreen 1024 768\n"
      "eyep 0 -10 3 rotate 0 0 1 5\nlookp 0 0 0\nup 0 0 1\nfov 45 30\nsamples 4\nadaptive 2\n"
      "jittered\nmaxdepth 6\ncontrast 0.1 0.1 0.1\ncutoff 0.002\nbackground 0.2 0.3 0.5\n"
      "aperture 0.1\nfocaldist 10\nlight 1 point 0 0 10\nlight 1 1 1 directional 0 0 -1\n"
      "light 0.8 extended 0 0 5 0.5\nfog 0.05 0.8 0.8 0.9\nmist 1 1 1 0.4 0.4 0.4 0 2\n";
  for (int i = 0; i < 17; ++i) header += "surface s" + std::to_string(i) + " " + numbers(13) + "\n";
  std::fputs(header.c_str(), stdout);
  size_t written = header.size();
  // Stops at the first chunk that reaches the target, so the output overshoots by less than one
  // chunk. A header already at the target gets no chunks. Chunks 0, 4, 8, ... are definition
  // blocks and the rest plain primitives.
  for (int i = 0; written < target; ++i) {
    std::string chunk = (i % 4 == 0) ? definitions(i) : primitives(i);
    std::fwrite(chunk.data(), 1, chunk.size(), stdout);
    written += chunk.size();
  }
  return 0;
}
