// The pieces of treelift on their own: the light scan of a scene, the
// summary's form of scenelift's messages, where includes lead, the scene
// patterns, the hash and the progress line.
#include <gtest/gtest.h>

#include "content_hash.h"
#include "lift.h"
#include "plan.h"
#include "scene_scan.h"
#include "summary.h"
#include "test_support.h"

namespace {

TEST(Scan, FindsIncludesHeightfieldsAndMacrosOutsideComments) {
  SceneRefs refs = scan_scene_text(
      "#include \"a.inc\"\n"
      "  #  include \"sub/b.inc\"\r\n"
      "#include <system.h>\n"
      "/* #include \"commented.inc\"\n"
      "heightfield s hidden.hf */ heightfield s land.hf\n"
      "#define R 1.5\n"
      "#define F(x) x\n"
      "sphere s R 0 0 0\n"
      "heightfield s \"quoted.hf\" scale 1 1 1\n");
  ASSERT_EQ(refs.includes.size(), 2u);
  EXPECT_EQ(refs.includes[0].name, "a.inc");
  EXPECT_EQ(refs.includes[0].line, 1);
  EXPECT_EQ(refs.includes[1].name, "sub/b.inc");
  EXPECT_EQ(refs.includes[1].line, 2);
  ASSERT_EQ(refs.heightfields.size(), 2u);
  EXPECT_EQ(refs.heightfields[0].name, "land.hf");
  EXPECT_EQ(refs.heightfields[0].line, 5);
  EXPECT_EQ(refs.heightfields[1].name, "quoted.hf");
  // Macros come in the order they are defined, and the function-like F is kept by its name alone.
  EXPECT_EQ(refs.macros, (std::vector<std::string>{"R", "F"}));
  // Lines are counted from 1, and an underscore stays inside a word.
  EXPECT_EQ(words_of_line("a b\nsphere s R_2 0\n", 2),
            (std::vector<std::string>{"sphere", "s", "R_2", "0"}));
}

// Each message is rewritten against the scene's absolute path and its path below SRC. An absolute
// path becomes the path below SRC, "stdin" means the preprocessed text, a trailing space and
// newline are dropped, and an empty message becomes "failed".
TEST(Messages, SceneliftsMessagesNameTheFileBelowSrc) {
  struct Case {
    const char* message;
    const char* expected;
  } cases[] = {
      {"scenelift: /s/rooms/a.old, line 7: parse error \n", "rooms/a.old, line 7: parse error"},
      {"scenelift: stdin, line 2: parse error \n",
       "rooms/a.old (preprocessed), line 2: parse error"},
      {"Cannot open /s/rooms/a.old\n", "rooms/a.old: cannot be opened"},
      {"flex input buffer overflowed\n", "rooms/a.old: flex input buffer overflowed"},
      {"scenelift: write: No space left on device\n",
       "rooms/a.old: write: No space left on device"},
      {"", "rooms/a.old: failed"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(summary_message(c.message, "/s/rooms/a.old", "rooms/a.old"), c.expected);
  }
}

// Once a ".." climbs above SRC the result is "", even when later words lead back in. An absolute
// name is made relative to source_real after normalising, so "/lib/src/../other" lies outside.
// Names that come to SRC itself, such as "." or "", give "" too.
TEST(Includes, NamesAreTakenFromTheFolderByTheirWordsAndNeverLeaveSrc) {
  Tree tree;
  tree.source_real = "/lib/src";
  const struct {
    const char* folder;
    const char* name;
    const char* below;
  } cases[] = {
      {"rooms", "a.inc", "rooms/a.inc"},
      {"rooms", "../shared/a.inc", "shared/a.inc"},
      {"rooms/deep", "./../x//y/./a.inc", "rooms/x/y/a.inc"},
      {"rooms", "sub/", "rooms/sub"},
      {"", "a.inc", "a.inc"},
      {"rooms", "../../a.inc", ""},
      {"rooms", "x/../../../rooms/a.inc", ""},  // out, then back in: still out
      {"rooms", "..", ""},
      {"", ".", ""},
      {"", "", ""},
      {"rooms", "/lib/src/shared/a.inc", "shared/a.inc"},
      {"rooms", "/lib/src/../other/a.inc", ""},
      {"rooms", "/etc/passwd", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_below(tree, c.folder, c.name), c.below) << c.folder << " + " << c.name;
  }
}

TEST(Patterns, ANameOrAWholePath) {
  std::vector<std::string> patterns = {"*.old", "scenes/*.scn"};
  EXPECT_TRUE(matches_scene_patterns("a.old", patterns));
  EXPECT_TRUE(matches_scene_patterns("deep/down/a.old", patterns));
  EXPECT_TRUE(matches_scene_patterns("scenes/x.scn", patterns));
  EXPECT_FALSE(matches_scene_patterns("other/scenes/x.scn", patterns));
  EXPECT_FALSE(matches_scene_patterns("scenes/deep/x.scn", patterns));
  EXPECT_FALSE(matches_scene_patterns("a.old.txt", patterns));
  EXPECT_TRUE(matches_scene_patterns("deep/.old", patterns));  // '*' takes a leading dot too
  EXPECT_FALSE(matches_scene_patterns("deep/a.ol", patterns));
  EXPECT_TRUE(matches_scene_patterns("a.oxd", {"*.o?d"}));
  EXPECT_FALSE(matches_scene_patterns("a.od", {"*.o?d"}));
}

// Feeding the text in two pieces must give the same value as hashing it at once. Changing a byte
// at the start, the end or in between changes the value, and so does one more NUL byte. hex64 and
// parse_hex64 must round-trip.
TEST(Hash, DependsOnEveryByteAndNotOnHowTheyAreFed) {
  std::string text(3000, 'x');
  std::uint64_t whole = hash_of(text);
  ContentHash pieces;
  hash_bytes(pieces, std::string_view(text).substr(0, 1024));
  hash_bytes(pieces, std::string_view(text).substr(1024));
  EXPECT_EQ(hash_value(pieces), whole);
  for (size_t at : {0u, 7u, 8u, 2999u}) {
    std::string changed = text;
    changed[at] = 'y';
    EXPECT_NE(hash_of(changed), whole) << at;
  }
  EXPECT_NE(hash_of(text + '\0'), whole);
  std::uint64_t back = 0;
  EXPECT_TRUE(parse_hex64(hex64(whole), back));
  EXPECT_EQ(back, whole);
}

// Each draw begins with "\r\033[K", a carriage return and an erase to the end of the line, so the
// line is overwritten in place and no newline is ever written. A stream that is not a terminal
// gets a line that draws nothing.
TEST(Progress, OneLineRedrawnInPlaceAndClearedAtTheEnd) {
  StreamHandle terminal = temporary_stream();
  ProgressLine line;
  line.to = terminal.get();
  draw_progress(line, 5, 10, 1);
  draw_progress(line, 10, 10, 1);
  clear_progress(line);
  std::string shown = read_stream(terminal.get());
  EXPECT_TRUE(shown.starts_with("\r\033[K5 of 10 files done, 1 failed, ")) << shown;
  EXPECT_TRUE(shown.ends_with(" left\r\033[K10 of 10 files done, 1 failed, 0m00s left\r\033[K"))
      << shown;
  EXPECT_EQ(shown.find('\n'), std::string::npos);
  StreamHandle file = temporary_stream();
  ProgressLine none = progress_on(file.get());  // not a terminal
  draw_progress(none, 1, 2, 0);
  EXPECT_EQ(read_stream(file.get()), "");
}

}  // namespace
