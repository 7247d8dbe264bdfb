#include <gtest/gtest.h>

#include "driver.h"
#include "treelift_test_support.h"

namespace {

// scenelift's own output for a file, as `scenelift FILE` writes it.
RunResult scenelift_of(const std::string& path) {
  return run_capturing([&](std::FILE* out, std::FILE* err) {
    return run_scenelift({"scenelift", path}, nullptr, out, err);
  });
}

const FileMap kLibrary = {
    {"shared/surfaces.inc", "surface red 0 0 0 1 0 0 0 0 0 0 0 0 1\n"},
    {"shared/ball.inc", "sphere red 1 0 0 0\n"},
    {"rooms/one.old",
     "#include \"../shared/surfaces.inc\"\n/* a ball */\n#include \"../shared/ball.inc\"\nsphere "
     "red 2 1 1 1\n"},
    {"rooms/two.old", "#include \"../shared/surfaces.inc\"\nsphere red 0.5 3 3 3\n"},
    {"rooms/land.hf", std::string("\x02\x00\x00\x00", 4) + std::string(16, '\x01')},
    {"notes.txt", "not a scene\n"},
};

TEST(Tree, MirrorsLiftsAndCopies) {
  ScratchDirectory scratch;
  ASSERT_TRUE(scratch.ok());
  std::string src = scratch.path() + "/src", dst = scratch.path() + "/dst";
  write_tree(src, kLibrary);
  RunResult r = run_tree({"-j", "3", src, dst});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  FileMap out = read_tree(dst);
  for (const char* scene :
       {"rooms/one.old", "rooms/two.old", "shared/surfaces.inc", "shared/ball.inc"}) {
    RunResult lifted = scenelift_of(src + "/" + scene);
    ASSERT_EQ(lifted.status, 0);
    EXPECT_EQ(out[scene], lifted.out) << scene;
  }
  EXPECT_EQ(out["rooms/land.hf"], kLibrary.at("rooms/land.hf"));
  EXPECT_EQ(out["notes.txt"], kLibrary.at("notes.txt"));
  EXPECT_NE(r.out.find("lifted     4"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("copied     2"), std::string::npos) << r.out;
}

}  // namespace
