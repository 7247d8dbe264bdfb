// The translator's run (the scanner a thread ahead, the unpacked parse
// engine) against the plain one (the scanner on the calling thread, bison's
// own loop): generated scenes of many token batches, with every statement,
// comments long and short, tabs, line markers, nested definitions and every
// value kind, give the same translation, messages and status, also when
// they break off in a syntax error, a scanner failure or a stack overflow.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fatal.h"
#include "scenelift_test_support.h"

namespace {

// Numbers of every form the scanner reads, ties and long mantissas among them.
std::string random_number(std::mt19937_64& random) {
  static const char* const kFixed[] = {"0",
                                       "-0.0",
                                       "1234565e-7",
                                       "0.1234565",
                                       "999999.5",
                                       "1e-5",
                                       "12345678901234567890e-10",
                                       "1e400",
                                       ".5e-1",
                                       "2147483648",
                                       "-7",
                                       "12.",
                                       "0.000001234565"};
  switch (random() % 4) {
    case 0: return kFixed[random() % std::size(kFixed)];
    case 1: return std::to_string(static_cast<int>(random() % 2000) - 1000);
    default: {
      std::string text = random() % 2 ? "-" : "";
      text.append(std::to_string(random() % 1000)).append(".");
      text.append(std::to_string(random() % 1000000));
      if (random() % 3 == 0)
        text.append("e").append(std::to_string(static_cast<int>(random() % 13) - 6));
      return text;
    }
  }
}

// Statements by template: N a number, I an integer, W a name. Those marked
// true may stand inside a definition.
struct Template {
  const char* text;
  bool in_definition;
};
const Template kStatements[] = {
    {"sphere W N N N N", true},
    {"surface W N N N N N N N N N N N N N", true},
    {"surface W N N N N N N N N N N N N N N N", true},
    {"cylinder W N N N N N N N", true},
    {"cone W N N N N N N N N texture marble veins", true},
    {"triangle W N N N N N N N N N", true},
    {"triangle W N N N N N N N N N N N N N N N N N N /* smooth */", true},
    {"poly W N N N N N N N N N N N N", true},
    {"box W N N N N N N rotate N N N N texture wood scale N N N", true},
    {"plane W N N N N N N transform N N N N N N N N N N N N", true},
    {"plane W N N N N N N transform N N N N N N N N N", true},
    {"superq W N N N N N N N", true},
    {"heightfield W hills.hf texture fbm N N N N I N", true},
    {"heightfield W hills.hf texture fbm N N N N I N W texture fbmbump N N N N I", true},
    {"sphere W N N N N texture blotch N W texture bump N texture gloss N", true},
    {"sphere W N N N N texture checker W translate N N N texture marble", true},
    {"object W translate N N N rotate N N N N texture checker W", true},
    {"grid I I I", true},
    {"list", true},
    {"light N point N N N", false},
    {"light N N N directional N N N", false},
    {"light N extended N N N N", false},
    {"eyep N N N rotate N N N N", false},
    {"lookp N N N up N N N fov N N fov N", false},
    {"samples I adaptive I jittered maxdepth I", false},
    {"contrast N N N cutoff N background N N N", false},
    {"screen I I resolution I I aperture N focaldist N", false},
    {"outfile W fog N N N N mist N N N N N N N N", false},
    {"/* a comment */", false},
    {"\n# I \"partW.old\"", false},
};

std::string generated_scene(unsigned seed, size_t statements) {
  std::mt19937_64 random(seed);
  std::string scene = "# 1 \"first.old\"\n";
  int open_definitions = 0;
  for (size_t i = 0; i < statements; ++i) {
    unsigned pick = static_cast<unsigned>(random() % (std::size(kStatements) + 4));
    if (pick == std::size(kStatements)) {
      scene.append("define d").append(std::to_string(random() % 50)).append("\n");
      ++open_definitions;
    } else if (pick == std::size(kStatements) + 1 && open_definitions > 0) {
      scene.append("defend texture checker c");
      --open_definitions;
    } else if (pick == std::size(kStatements) + 2) {  // now and then one handed on in pieces
      scene.append("/*").append(random() % 8 ? 100 : 70000 + random() % 10000, 'x').append("*/");
    } else if (pick < std::size(kStatements) &&
               (open_definitions == 0 || kStatements[pick].in_definition)) {
      for (const char* c = kStatements[pick].text; *c != '\0'; ++c) {
        if (*c == 'N') {
          scene.append(random_number(random));
        } else if (*c == 'I') {
          scene.append(std::to_string(static_cast<int>(random() % 2000) - 1000));
        } else if (*c == 'W') {
          scene.append("w").append(std::to_string(random() % 50));
        } else if (*c == ' ' && random() % 9 == 0) {
          scene.push_back('\t');
        } else {
          scene.push_back(*c);
        }
      }
    }
    scene.append(random() % 4 ? "\n" : "\t\n");
  }
  while (open_definitions-- > 0) scene += "defend\n";
  return scene;
}

struct Runs {
  RunResult translator;
  RunResult reference;
};

Runs run_both(const std::string& scene) {
  Runs runs;
  runs.translator = run_on_text(scene);
  StreamHandle in = stream_holding(scene);
  runs.reference = run_capturing([&](std::FILE* out, std::FILE* err) {
    return run_scenelift_reference({"scenelift"}, in.get(), out, err);
  });
  return runs;
}

void expect_same(const Runs& runs, const std::string& what) {
  EXPECT_EQ(runs.translator.status, runs.reference.status) << what;
  EXPECT_EQ(runs.translator.err, runs.reference.err) << what;
  EXPECT_TRUE(runs.translator.out == runs.reference.out)
      << what << ": the translations differ (" << runs.translator.out.size() << " and "
      << runs.reference.out.size() << " bytes)";
}

TEST(ReferenceRun, SameTranslation) {
  for (unsigned seed : {1u, 2u, 3u}) {
    std::string scene = generated_scene(seed, 6000);
    Runs runs = run_both(scene);
    EXPECT_EQ(runs.translator.status, 0) << runs.translator.err;
    EXPECT_GT(runs.translator.out.size(), scene.size() / 2);
    expect_same(runs, "seed " + std::to_string(seed));
  }
}

TEST(ReferenceRun, FailuresAnywhereEndAlike) {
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

// Tabs and comments long enough to be handed on in several pieces, between
// the numbers of one statement.
TEST(ReferenceRun, LongCopiedTextEndsAlike) {
  const std::string tabs(300000, '\t');
  const std::string comment = "/*" + std::string(300000, '*') + "*/";
  for (const std::string& scene :
       {"sphere s 1 0" + tabs + "0 0\n", "sphere s 1 " + comment + " 0 0 0\n"}) {
    Runs runs = run_both(scene);
    EXPECT_EQ(runs.translator.status, 0);
    EXPECT_GT(runs.translator.out.size(), 300000u);
    expect_same(runs, scene.substr(0, 12));
  }
}

TEST(ReferenceRun, StackOverflowEndsAlike) {
  std::string nested;
  for (int i = 0; i < 5000; ++i) nested += i % 7 ? "define d\n" : "define d sphere s 1 0 0 0\n";
  Runs runs = run_both(nested);
  EXPECT_EQ(runs.translator.status, kStatusNotOpenedOrTooDeep);
  expect_same(runs, "nested definitions");
}

}  // namespace
