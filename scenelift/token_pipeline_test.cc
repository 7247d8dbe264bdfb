// The scanner's second thread changes nothing a run shows: generated scenes
// of many token batches, with comments long and short, tabs, line markers,
// definitions and every value kind, give the same translation, messages and
// status with the scanner on the engine's own thread, also when they end in
// a syntax error or a scanner failure at any point.

#include "token_pipeline.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "scenelift_test_support.h"

namespace {

// Numbers of every form the scanner reads, ties and long mantissas among them.
std::string random_number(std::mt19937_64& random) {
  static const char* const kFixed[] = {"0", "-0.0", "1234565e-7", "0.1234565", "999999.5",
                                       "1e-5", "12345678901234567890e-10", "1e400", ".5e-1",
                                       "2147483648", "-7", "12.", "0.000001234565"};
  switch (random() % 4) {
    case 0: return kFixed[random() % std::size(kFixed)];
    case 1: return std::to_string(static_cast<int>(random() % 2000) - 1000);
    default: {
      std::string text = random() % 2 ? "-" : "";
      text.append(std::to_string(random() % 1000)).append(".");
      text.append(std::to_string(random() % 1000000));
      if (random() % 3 == 0) text.append("e").append(std::to_string(static_cast<int>(random() % 13) - 6));
      return text;
    }
  }
}

std::string generated_scene(unsigned seed, size_t statements) {
  std::mt19937_64 random(seed);
  auto numbers = [&random](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text.append(random_number(random)).append(random() % 9 ? " " : "\t");
    return text;
  };
  std::string scene = "# 1 \"first.old\"\nscreen 640 480\neyep 0 -10 3\nlookp 0 0 0\n";
  int open_definitions = 0;
  for (size_t i = 0; i < statements; ++i) {
    std::string name = "n";
    name += std::to_string(random() % 50);
    auto statement = [&](const char* keyword, int count) {
      scene.append(keyword).append(" ").append(name).append(" ").append(numbers(count));
    };
    // Inside a definition only objects, lists and grids may stand.
    unsigned kind = random() % 16;
    if (open_definitions > 0 && (kind == 10 || kind == 15)) kind = 0;
    switch (kind) {
      case 0: statement("sphere", 4); break;
      case 1: statement("surface", 13); break;
      case 2: statement("cylinder", 7); break;
      case 3: statement("cone", 8), scene.append("texture marble veins"); break;
      case 4: statement("triangle", 9); break;
      case 5: statement("poly", static_cast<int>(3 * (1 + random() % 5))); break;
      case 6: statement("box", 6), scene.append("rotate 0 0 1 ").append(numbers(1)); break;
      case 7: statement("plane", 6), scene.append("transform ").append(numbers(12)); break;
      case 8: scene.append("/* c").append(random() % 200, 'c').append(" */"); break;
      case 9:  // now and then one long enough to be handed on in pieces
        scene.append("/*").append(random() % 8 ? 100 : 70000 + random() % 10000, 'x').append("*/");
        break;
      case 10:
        scene.append("\n# ").append(std::to_string(random() % 100)).append(" \"part");
        scene.append(name).append(".old\"");
        break;
      case 11:
        scene.append("define ").append(name).append("\n");
        ++open_definitions;
        break;
      case 12:
        if (open_definitions > 0) {
          scene.append("defend texture checker ").append(name);
          --open_definitions;
        }
        break;
      case 13: scene.append("grid 2 2 2 list"); break;
      case 14: scene.append("object ").append(name).append(" translate ").append(numbers(3)); break;
      default: scene.append("fog ").append(numbers(4)).append("mist ").append(numbers(8)); break;
    }
    scene.append(random() % 4 ? "\n" : "\t\n");
  }
  while (open_definitions-- > 0) scene += "defend\n";
  return scene;
}

struct Runs {
  RunResult threaded;
  RunResult one_thread;
};

Runs run_both(const std::string& scene) {
  Runs runs;
  runs.threaded = run_on_text(scene);
  StreamHandle in = stream_holding(scene);
  runs.one_thread = run_capturing([&](std::FILE* out, std::FILE* err) {
    return run_scenelift_on_one_thread({"scenelift"}, in.get(), out, err);
  });
  return runs;
}

void expect_same(const Runs& runs, const std::string& what) {
  EXPECT_EQ(runs.threaded.status, runs.one_thread.status) << what;
  EXPECT_EQ(runs.threaded.err, runs.one_thread.err) << what;
  EXPECT_TRUE(runs.threaded.out == runs.one_thread.out)
      << what << ": the translations differ (" << runs.threaded.out.size() << " and "
      << runs.one_thread.out.size() << " bytes)";
}

TEST(TokenPipeline, SecondThreadChangesNothing) {
  for (unsigned seed : {1u, 2u, 3u}) {
    std::string scene = generated_scene(seed, 6000);
    Runs runs = run_both(scene);
    EXPECT_EQ(runs.threaded.status, 0) << runs.threaded.err;
    EXPECT_GT(runs.threaded.out.size(), scene.size() / 2);
    expect_same(runs, "seed " + std::to_string(seed));
  }
}

TEST(TokenPipeline, FailuresAnywhereEndAlike) {
  const std::string scene = generated_scene(7, 3000);
  // A syntax error, a NUL byte (a scanner failure), a statement cut short.
  const std::string inserts[] = {",", std::string("\0", 1), "fov"};
  std::mt19937_64 random(11);
  for (int i = 0; i < 12; ++i) {
    size_t at = random() % scene.size();
    std::string broken = scene;
    broken.insert(at, inserts[i % 3]);
    expect_same(run_both(broken), "broken at " + std::to_string(at));
  }
}

}  // namespace
