// sceneview under every fault: a scene with every family of statement
// (view, lights, surfaces, nested definitions placed by instances, each
// primitive that needs no file of its own, an included file, preprocessor
// lines) written as a page on the output stream. A heightfield is left out:
// a file it cannot open is drawn as an outline and named in the panel, by
// design not a failure of the run.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "fault_walk.h"
#include "sceneview.h"
#include "walk_inputs.h"

namespace {

const char* const kScene =
    "/* Converted by scenelift */\n#define ENDCAPS\n# 1 \"room.old\"\n"
    "screen 320 240\neyep 0 -8 2 rotate 0 0 1 -5\n\nlookp 0 0 1\nup 0 0 1\nfov 40\n"
    "samples 2\nbackground 0.2 0.3 0.5\nlight 1\npoint 2 -4 6\nlight 0.6 0.6 0.5\n"
    "directional -1 -1 -2\nsurface oak \tambient 0.05 0.03 0.01\n\tdiffuse 0.6 0.4 0.2\n"
    "\tspecular 0.3 0.3 0.3\n\tspecpow 25\nsurface glass \tspecular 1 1 1\n\ttransp 0.9 index 1.5\n"
    "atmosphere fog 0.9 0.9 0.9 0.02 0.02 0.02\n"
    "name leg list\n\tcylinder oak 0.05 0 0 0 0 0 0.9\n#ifdef ENDCAPS\n"
    "disc oak 0.05 0 0 0 0 0 -0.9\ndisc oak 0.05 0 0 0.9 0 0 0.9\n#endif\nend\n"
    "name table list\n\tbox oak -1 -0.6 0.9 1 0.6 1\n\tobject leg translate 0.9 0.5 0\n"
    "\tobject leg translate -0.9 0.5 0\n\tname lamp list\n\t\tcone glass 0.2 0 0 1 0.05 0 0 1.4\n"
    "\t\tsphere glass 0.1 0 0 1.45\n\tend\ntexture gloss 0.8\n\tobject lamp translate 0.5 0 0\n"
    "end\nobject table rotate 0 0 1 -30\n\ntexture checker glass\nscale 0.2 0.2 0.2\n\n"
    "#include \"part.inc\"\n"
    "poly oak -3 3 0\n3 3 0\n3 3 3\n-3 3 3\n\ntriangle oak 0 0 3 1 0 3 0 1 3\n"
    "/* superq glass 1 1 1 0.5 0.5 0.5 2 */\n";

TEST(SceneviewFaults, EndsSoundly) {
  ScratchDirectory directory;
  ASSERT_TRUE(directory.ok());
  std::string scene = directory.write("room.scene", kScene);
  std::string part = directory.write("part.inc", "plane oak 0 0 0 0 0 1\n");
  ASSERT_NE(part, "");
  std::string no_memory = std::strerror(ENOMEM);
  FailureEndings endings{
      .allocation = {{1, "sceneview: out of memory\n"}},
      .open = {{1, "sceneview: " + scene + ": " + no_memory + "\n"},
               {1,
                "sceneview: room.old, line 43: cannot open \"" + part + "\": " + no_memory + "\n"}},
      .read = {},
      .write = {{1, std::string("sceneview: write: ") + std::strerror(ENOSPC) + "\n"}},
  };
  ProgramRun run = [&](std::FILE* out, std::FILE* err) {
    char program[] = "sceneview";
    char* argv[] = {program, scene.data(), nullptr};
    return sceneview_main(2, argv, stdin, out, err);
  };
  WalkOptions options;
  // The scene is read through stdio, whose own reads the faults do not reach.
  options.seen = {.allocation = true, .open = true, .read = false, .write = true};
  expect_sound_under_every_fault("sceneview", run, endings, options);
}

}  // namespace
