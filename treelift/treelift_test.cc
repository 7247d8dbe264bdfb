// Runs of treelift on small trees generated in a scratch folder: what lands
// in DST, byte for byte against scenelift's own output, what the summary
// and the reports say, and what a rerun redoes.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "driver.h"
#include "interrupt.h"
#include "output_file.h"
#include "preprocess.h"
#include "previews.h"
#include "treelift_test_support.h"

namespace {

// scenelift's own output for a file, as `scenelift FILE` writes it.
RunResult scenelift_of(const std::string& path) {
  // The input stream is null because only the path is handed over; the captured standard output is
  // the reference that each lifted file in DST must equal byte for byte.
  return run_capturing([&](std::FILE* out, std::FILE* err) {
    return run_scenelift({"scenelift", path}, nullptr, out, err);
  });
}

// Five scenes and two plain files. one.old includes both shared files, two.old only surfaces.inc,
// and three.old nothing. That lets the rerun tests tell exactly which scenes a changed include
// reaches. A first run reports 5 lifted and 2 copied.
const FileMap kLibrary = {
    {"shared/surfaces.inc", "surface red 0 0 0 1 0 0 0 0 0 0 0 0 1\n"},
    {"shared/ball.inc", "sphere red 1 0 0 0\n"},
    {"rooms/one.old",
     "#include \"../shared/surfaces.inc\"\n/* a ball */\n#include \"../shared/ball.inc\"\n"
     "sphere red 2 1 1 1\n"},
    {"rooms/two.old", "#include \"../shared/surfaces.inc\"\nsphere red 0.5 3 3 3\n"},
    {"rooms/three.old", "define pair\nsphere red 1 0 0 0\nsphere red 1 2 0 0\ndefend\n"},
    {"rooms/land.hf", std::string("\x02\x00\x00\x00", 4) + std::string(16, '\x01')},
    {"notes.txt", "not a scene\n"},
};

// The three .old files are the named scenes; the two .inc files are lifted because they are
// included. The previews test counts only the named three.
const char* const kScenes[] = {"rooms/one.old", "rooms/two.old", "rooms/three.old",
                               "shared/surfaces.inc", "shared/ball.inc"};

// Members are built in declaration order, so scratch exists before src and dst are derived from
// its path. Only SRC is written; DST is left for treelift to make, and the nested-folder test
// checks that it never appears.
struct Trees {
  ScratchDirectory scratch;
  std::string src = scratch.path() + "/src";
  std::string dst = scratch.path() + "/dst";
  explicit Trees(const FileMap& files) { write_tree(src, files); }
};

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The fate the JSON report gives a file.
std::string fate_in(const std::string& json, const std::string& rel) {
  // The closing quote is part of the search, so "rooms/one.old" does not match the entry of
  // "rooms/one.old.html".
  size_t at = json.find("{\"path\": \"" + rel + "\"");
  if (at == std::string::npos) return "absent";
  // Nine is the length of "fate": " with its quotes, colon and space, so fate points at the first
  // letter of the value.
  size_t fate = json.find("\"fate\": \"", at) + 9;
  return json.substr(fate, json.find('"', fate) - fate);
}

// Extra options go before --report and the two folders. The run's status is not looked at, only
// the page it wrote. A report that was never written leaves json empty, so fate_in reads "absent"
// for every path.
std::string json_report(const Trees& t, const std::vector<std::string>& extra = {},
                        const TreeHooks& hooks = {}) {
  std::string report = t.scratch.path() + "/report.json";
  std::vector<std::string> args = extra;
  args.insert(args.end(), {"--report", report, t.src, t.dst});
  RunResult r = run_tree(args, hooks);
  std::string json;
  read_whole_file(report, json);
  return json;
}

// Zero stands for a path that cannot be stat'ed.
unsigned long inode_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// DST's files, with the inodes that the record names left out: they differ
// from one writing of the same bytes to the next.
FileMap without_inodes(const std::string& dst) {
  // Each record line reads "KEY FATE SIZE INODE REL", except the header, which begins "treelift
  // record ".
  FileMap files = read_tree(dst);
  // operator[] puts an empty record in when DST has none, so two maps without a record still
  // compare alike.
  std::string& record = files[".treelift-record"];
  std::string kept;
  size_t start = 0;
  while (start < record.size()) {
    size_t end = record.find('\n', start);
    std::string line = record.substr(start, end - start);
    // A last line without a newline runs to the end of the text; kept still ends it with a
    // newline.
    start = end == std::string::npos ? record.size() : end + 1;
    // For "abc copied 12 345 notes.txt" this finds the space before 345; the erase below runs up
    // to the next space and leaves "abc copied 12 notes.txt".
    size_t third = line.find(' ', line.find(' ', line.find(' ') + 1) + 1);  // "KEY FATE SIZE "
    if (!line.starts_with("treelift record ") && third != std::string::npos) {
      line.erase(third, line.find(' ', third + 1) - third);
    }
    kept += line + "\n";
  }
  record = kept;
  return files;
}

// Whether any of treelift's temporary names is left below `root`.
bool leaves_temporaries(const std::string& root) {
  // The record and the scan cache have the only .treelift- names allowed to stay, and only at
  // DST's top; any other such name is a temporary left behind.
  for (const auto& [rel, bytes] : read_tree(root)) {
    if (has(rel, ".treelift-") && rel != ".treelift-record" && rel != ".treelift-scan") return true;
  }
  return false;
}

TEST(Tree, ScenesAreLiftedAsScenelLiftWritesThemWhateverTheWorkers) {
  // A fresh pair of trees for each job count, so every run starts from an empty DST. Seven workers
  // is one per file of kLibrary.
  for (const char* jobs : {"1", "2", "7"}) {
    Trees t(kLibrary);
    ASSERT_TRUE(t.scratch.ok());
    RunResult r = run_tree({"-j", jobs, t.src, t.dst});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    FileMap out = read_tree(t.dst);
    for (const char* scene : kScenes) {
      RunResult lifted = scenelift_of(t.src + "/" + scene);
      ASSERT_EQ(lifted.status, 0);
      EXPECT_EQ(out[scene], lifted.out) << scene << " with -j " << jobs;
    }
    EXPECT_EQ(out["rooms/land.hf"], kLibrary.at("rooms/land.hf"));
    EXPECT_EQ(out["notes.txt"], kLibrary.at("notes.txt"));
    EXPECT_TRUE(has(r.out, "lifted     5\n")) << r.out;
    EXPECT_TRUE(has(r.out, "copied     2\n")) << r.out;
    // The captured stream is no terminal, so progress_on gives no line and nothing at all reaches
    // err.
    EXPECT_EQ(r.err, "");                   // not a terminal: no progress line
    EXPECT_EQ(read_tree(t.src), kLibrary);  // nothing written in SRC
    EXPECT_FALSE(leaves_temporaries(t.dst));
  }
}

TEST(Tree, AFailingSceneIsReportedWithItsLineAndTheRestIsDone) {
  FileMap files = kLibrary;
  files["rooms/broken.old"] = "sphere red 1 0 0 0\nsphere red 1 0\nbogus\n";
  Trees t(files);
  RunResult r = run_tree({t.src, t.dst});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.out, "failed:\n  rooms/broken.old, line 3: parse error\n")) << r.out;
  FileMap out = read_tree(t.dst);
  // A failed scene leaves no output, not even one cut short.
  EXPECT_EQ(out.count("rooms/broken.old"), 0u);
  EXPECT_EQ(out["rooms/one.old"], scenelift_of(t.src + "/rooms/one.old").out);
  EXPECT_FALSE(leaves_temporaries(t.dst));
  // A failed scene is tried again, and reported again, on every run.
  r = run_tree({t.src, t.dst});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.out, "rooms/broken.old, line 3: parse error")) << r.out;
}

// values.inc defines R, and macro.old uses R where a number goes. Read line for line, that is a
// parse error whose message points to --expand-macros. Through cpp the include is inlined and R
// becomes 1.5, while the comment is kept.
TEST(Tree, AMacroSceneIsNamedAndLiftedFromThePreprocessorOnlyWhenAsked) {
  FileMap files = kLibrary;
  files["rooms/values.inc"] = "#define R 1.5\n";
  files["rooms/macro.old"] =
      "#include \"values.inc\"\n/* radius from a macro */\nsphere red R 0 0 0\n";
  Trees t(files);
  RunResult r = run_tree({t.src, t.dst});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.out,
                  "rooms/macro.old, line 3: parse error (uses the macro R; "
                  "--expand-macros lifts it)"))
      << r.out;
  // The first half needs no preprocessor; only the flattened run is skipped without one.
  if (find_preprocessor().empty()) GTEST_SKIP() << "no C preprocessor here";
  r = run_tree({"--expand-macros", t.src, t.dst});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, "(1 from the preprocessor's output)")) << r.out;
  EXPECT_TRUE(has(r.out, "includes flattened):\n  rooms/macro.old\n")) << r.out;
  std::string lifted = read_tree(t.dst)["rooms/macro.old"];
  EXPECT_TRUE(has(lifted, "sphere red 1.5 0 0 0 \n")) << lifted;
  EXPECT_TRUE(has(lifted, "/* radius from a macro */")) << lifted;
  EXPECT_FALSE(has(lifted, "#include")) << lifted;  // flattened
}

// Record lines carry output inodes, so DST is compared through without_inodes, while the outputs'
// own inodes show that nothing was written again.
TEST(Tree, ARerunWithNothingChangedRewritesNothing) {
  Trees t(kLibrary);
  ASSERT_EQ(run_tree({t.src, t.dst}).status, 0);
  FileMap first = without_inodes(t.dst);
  unsigned long inode = inode_of(t.dst + "/rooms/one.old");
  unsigned long copy_inode = inode_of(t.dst + "/notes.txt");
  RunResult r = run_tree({t.src, t.dst});
  EXPECT_EQ(r.status, 0);
  // A copy is found unchanged either while planning, when the scan cache's hash matches the
  // record's key, or in do_task, where copy_file is handed the recorded key to skip on. Either way
  // its output keeps its inode.
  EXPECT_TRUE(has(r.out, "lifted     0\n  unchanged  7\n  copied     0\n")) << r.out;
  EXPECT_EQ(without_inodes(t.dst), first);
  EXPECT_EQ(inode_of(t.dst + "/rooms/one.old"), inode);  // not written again
  EXPECT_EQ(inode_of(t.dst + "/notes.txt"), copy_inode);
  // --force redoes everything, to the same bytes.
  r = run_tree({"--force", t.src, t.dst});
  EXPECT_TRUE(has(r.out, "lifted     5\n  unchanged  0\n  copied     2\n")) << r.out;
  EXPECT_EQ(without_inodes(t.dst), first);
}

TEST(Tree, AChangedIncludeRedoesExactlyTheScenesThatReachIt) {
  Trees t(kLibrary);
  ASSERT_EQ(run_tree({t.src, t.dst}).status, 0);
  // Only one.old and two.old include surfaces.inc, so three.old, ball.inc and the copies must stay
  // unchanged.
  write_tree(t.src, {{"shared/surfaces.inc", "surface red 0 0 0 0 1 0 0 0 0 0 0 0 1\n"}});
  std::string json = json_report(t);
  EXPECT_EQ(fate_in(json, "shared/surfaces.inc"), "lifted");
  EXPECT_EQ(fate_in(json, "rooms/one.old"), "lifted");
  EXPECT_EQ(fate_in(json, "rooms/two.old"), "lifted");
  EXPECT_EQ(fate_in(json, "rooms/three.old"), "unchanged");
  EXPECT_EQ(fate_in(json, "shared/ball.inc"), "unchanged");
  EXPECT_EQ(fate_in(json, "notes.txt"), "unchanged");
  // A deeper include: ball.inc is reached by one.old only.
  write_tree(t.src, {{"shared/ball.inc", "sphere red 9 0 0 0\n"}});
  json = json_report(t);
  EXPECT_EQ(fate_in(json, "rooms/one.old"), "lifted");
  EXPECT_EQ(fate_in(json, "rooms/two.old"), "unchanged");
  // An output removed from DST is made again, and so is one replaced by
  // another file, even of the same size, or by a link to it.
  FileMap before = read_tree(t.dst);
  std::string two = before["rooms/two.old"];
  std::filesystem::remove(t.dst + "/rooms/two.old");
  // The file is written under another name and renamed over three.old, so the bytes take the
  // output's size but not its inode.
  write_tree(t.dst, {{"rooms/other.tmp", std::string(before["rooms/three.old"].size(), 'x')}});
  std::filesystem::rename(t.dst + "/rooms/other.tmp", t.dst + "/rooms/three.old");
  std::filesystem::rename(t.dst + "/shared/ball.inc", t.dst + "/shared/ball.kept");
  // The link points at the real output under its new name, but it is not a regular file, so
  // ball.inc is redone and replaces the link with a file.
  std::filesystem::create_symlink("ball.kept", t.dst + "/shared/ball.inc");
  json = json_report(t);
  EXPECT_EQ(fate_in(json, "rooms/two.old"), "lifted");
  EXPECT_EQ(fate_in(json, "rooms/three.old"), "lifted");
  EXPECT_EQ(fate_in(json, "shared/ball.inc"), "lifted");
  // one.old's key comes from its source and its includes, which did not change, and its own output
  // was left alone.
  EXPECT_EQ(fate_in(json, "rooms/one.old"), "unchanged");
  FileMap out = read_tree(t.dst);
  EXPECT_EQ(out["rooms/two.old"], two);
  EXPECT_EQ(out["rooms/three.old"], scenelift_of(t.src + "/rooms/three.old").out);
  EXPECT_FALSE(std::filesystem::is_symlink(t.dst + "/shared/ball.inc"));
}

TEST(Tree, AnInterruptedRunAndItsRerunLeaveWhatOneRunLeaves) {
  Trees whole(kLibrary);
  ASSERT_EQ(run_tree({"-j", "2", whole.src, whole.dst}).status, 0);
  Trees t(kLibrary);
  // after_file runs with the count after it was raised, so the stop is asked for as the third file
  // ends. Workers then take no new file.
  TreeHooks stop_after_three;
  stop_after_three.after_file = [](size_t done) {
    if (done == 3) request_interrupt();
  };
  // The flag is cleared on both sides so that it neither leaks into this run nor out of it into
  // later runs.
  clear_interrupt();
  RunResult r = run_tree({"-j", "2", t.src, t.dst}, stop_after_three);
  clear_interrupt();
  EXPECT_EQ(r.status, kTreeInterrupted);
  EXPECT_TRUE(has(r.out, "(interrupted: a rerun goes on from here)")) << r.out;
  EXPECT_TRUE(has(r.out, "not done   ")) << r.out;
  size_t done_first = 0;  // outputs, not the record and the scan cache
  for (const auto& [rel, bytes] : read_tree(t.dst)) done_first += !rel.starts_with(".treelift-");
  // At least the three done before the request; a file already under way on the other worker may
  // land too, but never all seven.
  EXPECT_GE(done_first, 3u);
  EXPECT_LT(done_first, kLibrary.size());
  EXPECT_FALSE(leaves_temporaries(t.dst));
  r = run_tree({"-j", "2", t.src, t.dst});
  EXPECT_EQ(r.status, 0) << r.out;
  // Every output of the first run had its journal entry appended as it was written, so the rerun
  // finds exactly those unchanged and does only the rest.
  EXPECT_TRUE(has(r.out, "unchanged  " + std::to_string(done_first) + "\n")) << r.out;
  // The record of an interrupted run, finished by a rerun, must come out as a whole run's record.
  EXPECT_EQ(without_inodes(t.dst), without_inodes(whole.dst));  // the record too
}

// The first Ctrl-C only asks the run to stop; a second ends the program at
// once, and the temporary files being written go with it.
TEST(TreeDeathTest, ASecondInterruptEndsAtOnceAndLeavesNoTemporary) {
  // The block runs in a child. Codes 2, 3 and 4 tell which step went wrong, apart from the 130
  // expected from the second interrupt. The first interrupt is polled for, up to about a second in
  // 1 ms steps, before the second is sent.
  ScratchDirectory scratch;
  std::string folder = scratch.path();
  EXPECT_EXIT(
      {
        install_interrupt_handler();
        TemporaryOutput half;
        if (!create_temporary(half, folder + "/one.old", 0644).empty()) std::_Exit(2);
        write_all(half.fd, "half of a scene");
        ::kill(::getpid(), SIGINT);
        for (int wait = 0; wait < 1000 && !interrupt_requested(); ++wait) ::usleep(1000);
        if (!interrupt_requested()) std::_Exit(3);
        ::kill(::getpid(), SIGINT);
        ::sleep(10);
        std::_Exit(4);  // not ended by the second
      },
      ::testing::ExitedWithCode(130), "");
  // This is checked in the parent after the child ends: the half-written temporary is gone with
  // it.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(Tree, TheScanCacheSeesAChangeThatKeepsTheSize) {
  Trees t(kLibrary);
  TreeHooks settled;
  // lift_tree adds these seconds to the clock it hands to planning, so freshly written stamps
  // count as old enough to be kept in the scan cache.
  settled.clock_ahead_seconds = 60;  // every file counts as written long ago
  ASSERT_EQ(run_tree({t.src, t.dst}, settled).status, 0);
  std::string cache;
  ASSERT_TRUE(read_whole_file(t.dst + "/.treelift-scan", cache));
  EXPECT_TRUE(has(cache, " rooms/one.old\nI 1 ../shared/surfaces.inc\nI 3 ../shared/ball.inc\n"))
      << cache;
  RunResult r = run_tree({t.src, t.dst}, settled);
  EXPECT_TRUE(has(r.out, "unchanged  7\n")) << r.out;
  // The same size, another radius: the stamp's change time gives it away.
  write_tree(t.src, {{"shared/ball.inc", "sphere red 2 0 0 0\n"}});
  std::string json = json_report(t);
  EXPECT_EQ(fate_in(json, "shared/ball.inc"), "lifted");
  EXPECT_EQ(fate_in(json, "rooms/one.old"), "lifted");
  // two.old does not include ball.inc, so its key stays the same.
  EXPECT_EQ(fate_in(json, "rooms/two.old"), "unchanged");
  EXPECT_EQ(read_tree(t.dst)["rooms/one.old"], scenelift_of(t.src + "/rooms/one.old").out);
}

TEST(Tree, ACopiedFileIsReadAgainOnlyWhenItsStampChanges) {
  Trees t(kLibrary);
  TreeHooks settled;
  settled.clock_ahead_seconds = 60;
  ASSERT_EQ(run_tree({t.src, t.dst}, settled).status, 0);
  std::string cache;
  ASSERT_TRUE(read_whole_file(t.dst + "/.treelift-scan", cache));
  // A copy's cache line ends with its content hash and its path.
  std::string notes = " " + hex64(hash_of(kLibrary.at("notes.txt"))) + " notes.txt\n";
  ASSERT_TRUE(has(cache, notes)) << cache;
  // While the stamp holds, the cache's hash is believed without reading the
  // file: with the record's key and the cache's hash both spoilt alike, the
  // file is still found unchanged.
  std::string zeros(16, '0');
  std::string spoilt_cache = cache;
  // Plus one skips the space in front of the hash.
  spoilt_cache.replace(cache.find(notes) + 1, 16, zeros);
  std::string record;
  ASSERT_TRUE(read_whole_file(t.dst + "/.treelift-record", record));
  // KEY copied SIZE INODE REL, where 12 is the length of "not a scene\n".
  std::string notes_entry = hex64(hash_of(kLibrary.at("notes.txt"))) + " copied 12 " +
                            std::to_string(inode_of(t.dst + "/notes.txt")) + " notes.txt\n";
  ASSERT_TRUE(has(record, "\n" + notes_entry)) << record;
  std::string spoilt_record = record;
  // The key starts the line, so its first sixteen characters are replaced.
  spoilt_record.replace(record.find(notes_entry), 16, zeros);
  write_tree(t.dst, {{".treelift-scan", spoilt_cache}, {".treelift-record", spoilt_record}});
  // The stamp still matches, so plan_tasks takes the cache's hash without reading the file and
  // compares it with the record's key. Both are zeros, so the file is unchanged and copy_file
  // never runs.
  EXPECT_EQ(fate_in(json_report(t, {}, settled), "notes.txt"), "unchanged");
  // A hash spoilt in the cache alone makes the file look changed: it is
  // read, found as the record has it, and its right hash goes back.
  write_tree(t.dst, {{".treelift-scan", spoilt_cache}, {".treelift-record", record}});
  EXPECT_EQ(fate_in(json_report(t, {}, settled), "notes.txt"), "unchanged");
  ASSERT_TRUE(read_whole_file(t.dst + "/.treelift-scan", cache));
  EXPECT_TRUE(has(cache, notes)) << cache;
  // The same size, other bytes: the new stamp has the file read and copied.
  std::string land = std::string("\x02\x00\x00\x00", 4) + std::string(16, '\x07');
  write_tree(t.src, {{"rooms/land.hf", land}});
  std::string json = json_report(t, {}, settled);
  EXPECT_EQ(fate_in(json, "rooms/land.hf"), "copied");
  EXPECT_EQ(fate_in(json, "notes.txt"), "unchanged");
  EXPECT_EQ(read_tree(t.dst)["rooms/land.hf"], land);
  RunResult r = run_tree({t.src, t.dst}, settled);
  EXPECT_TRUE(has(r.out, "unchanged  7\n")) << r.out;
}

// What DST remembers may be cut short by a full disk or spoilt by hand:
// what cannot be read right is not trusted, and the outputs stay right.
TEST(Tree, ASpoiltScanCacheOrRecordIsNotTrusted) {
  Trees t(kLibrary);
  TreeHooks settled;
  settled.clock_ahead_seconds = 60;
  ASSERT_EQ(run_tree({t.src, t.dst}, settled).status, 0);
  FileMap first = without_inodes(t.dst);
  std::string cache, record;
  ASSERT_TRUE(read_whole_file(t.dst + "/.treelift-scan", cache));
  ASSERT_TRUE(read_whole_file(t.dst + "/.treelift-record", record));
  // A from not found leaves a "(missing)" mark, so the check at the top of the loop stops a case
  // whose edit did not apply.
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    return at == std::string::npos ? text + "(missing) " + from : text.replace(at, from.size(), to);
  };
  // The entries, each a file's line and its found lines, in reverse order.
  std::vector<std::string> entries;
  // Past the header line, each entry starts at an F or C line; npos is the largest value, so min
  // picks whichever of the two kinds comes next. Inserting at the front reverses the order.
  for (size_t at = cache.find('\n') + 1; at < cache.size();) {
    size_t next = std::min(cache.find("\nF ", at), cache.find("\nC ", at));
    size_t end = next == std::string::npos ? cache.size() : next + 1;
    entries.insert(entries.begin(), cache.substr(at, end - at));
    at = end;
  }
  ASSERT_GT(entries.size(), 2u);
  std::string reversed = cache.substr(0, cache.find('\n') + 1);
  for (const std::string& entry : entries) reversed += entry;
  const struct {
    const char* what;
    std::string cache;
    std::string record;
  } cases[] = {
      {"cache cut in a line", cache.substr(0, cache.size() / 2), record},
      {"cache empty", "", record},
      {"cache of another version", replaced(cache, "scan 2", "scan 9"), record},
      {"a stamp not a number", replaced(cache, "F 1", "F x"), record},
      {"an include line without its line", replaced(cache, "I 3 ", "I x "), record},
      {"found lines after a file only hashed",
       replaced(cache, " notes.txt\n", " notes.txt\nI 1 x.inc\n"), record},
      {"a line of no kind", replaced(cache, "\nI 1 ", "\nZ junk\nI 1 "), record},
      {"entries out of order", reversed, record},
      {"record cut in a line", cache, record.substr(0, record.size() / 2)},
      {"a fate of no kind", cache, replaced(record, " lifted ", " lofted ")},
      {"an inode not a number", cache, replaced(record, " notes.txt", "x notes.txt")},
  };
  // Each case spoils the cache or the record, or both. The run must still end with status 0 and
  // outputs equal to the first run's, and a second run must find all seven files unchanged again.
  for (const auto& c : cases) {
    ASSERT_FALSE(has(c.cache + c.record, "(missing)")) << c.what;
    write_tree(t.dst, {{".treelift-scan", c.cache}, {".treelift-record", c.record}});
    RunResult r = run_tree({t.src, t.dst}, settled);
    EXPECT_EQ(r.status, 0) << c.what << "\n" << r.out << r.err;
    FileMap now = without_inodes(t.dst);
    now.erase(".treelift-scan");
    now.erase(".treelift-record");
    FileMap expected = first;
    expected.erase(".treelift-scan");
    expected.erase(".treelift-record");
    EXPECT_EQ(now, expected) << c.what;
    // What was not trusted is known again: the next run redoes nothing.
    r = run_tree({t.src, t.dst}, settled);
    EXPECT_TRUE(has(r.out, "unchanged  7\n")) << c.what << "\n" << r.out;
  }
  // A file done again has its line added to the journal: the last holds.
  for (bool spoilt_last : {true, false}) {
    ASSERT_TRUE(read_whole_file(t.dst + "/.treelift-record", record));
    std::string line = record.substr(record.find('\n') + 1);
    line = line.substr(0, line.find('\n') + 1);
    ASSERT_TRUE(has(line, " notes.txt\n")) << record;
    std::string spoilt = std::string(16, '0') + line.substr(16);
    record = spoilt_last ? record + spoilt : replaced(record, line, spoilt + line);
    write_tree(t.dst, {{".treelift-record", record}});
    EXPECT_EQ(fate_in(json_report(t, {}, settled), "notes.txt"),
              spoilt_last ? "copied" : "unchanged");
  }
}

TEST(Tree, FilesThatVanishDuringTheRunFailAloneAndLeaveNothing) {
  Trees t(kLibrary);
  TreeHooks vanish;
  vanish.after_file = [&t](size_t done) {
    // notes.txt sorts before rooms/ and shared/, and with one worker the removals come before
    // either removed file is reached.
    if (done != 1) return;  // files are taken in path order: notes.txt is first
    std::filesystem::remove(t.src + "/rooms/two.old");
    std::filesystem::remove(t.src + "/rooms/land.hf");
  };
  RunResult r = run_tree({"-j", "1", t.src, t.dst}, vanish);
  EXPECT_EQ(r.status, 1);
  // Each vanished file fails with its own message, one for the scene and one for the copy, while
  // three.old is still lifted.
  EXPECT_TRUE(has(r.out, "  rooms/two.old: cannot be opened\n")) << r.out;
  EXPECT_TRUE(has(r.out, "  rooms/land.hf: cannot be read: No such file or directory\n")) << r.out;
  FileMap out = read_tree(t.dst);
  EXPECT_EQ(out.count("rooms/two.old"), 0u);
  EXPECT_EQ(out.count("rooms/land.hf"), 0u);
  EXPECT_EQ(out["rooms/three.old"], scenelift_of(t.src + "/rooms/three.old").out);
  EXPECT_FALSE(leaves_temporaries(t.dst));
}

TEST(Tree, WarningsNameMissingIncludesIncludesLeavingTheTreeHeightfieldsAndLinkLoops) {
  FileMap files = kLibrary;
  // The first #include names nothing, the second climbs out of SRC, and gone.hf does not exist
  // beside odd.old. land.hf does exist there, so it gets no warning.
  files["rooms/odd.old"] =
      "#include \"missing.inc\"\n#include \"../../outside.inc\"\nheightfield red land.hf\n"
      "heightfield red gone.hf\n";
  Trees t(files);
  // rooms/loop points at SRC again, so following it would never end.
  std::filesystem::create_directory_symlink("..", t.src + "/rooms/loop");
  RunResult r = run_tree({t.src, t.dst});
  // Warnings alone leave the status at 0.
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "rooms/odd.old, line 1: #include \"missing.inc\" names a missing file"));
  EXPECT_TRUE(has(r.out,
                  "rooms/odd.old, line 2: #include \"../../outside.inc\" leaves SRC, "
                  "not followed"));
  EXPECT_TRUE(has(r.out, "rooms/odd.old, line 4: heightfield file \"gone.hf\" is missing"));
  EXPECT_FALSE(has(r.out, "\"land.hf\"")) << r.out;
  EXPECT_TRUE(has(r.out, "rooms/loop, symlink loop, not followed")) << r.out;
}

TEST(Tree, NestedFoldersAreRefusedBeforeAnythingIsDone) {
  Trees t(kLibrary);
  struct Case {
    std::string src, dst, message;
  } cases[] = {
      {t.src, t.src + "/out", "DST lies inside SRC"},
      {t.src, t.src, "DST lies inside SRC"},
      {t.src + "/rooms", t.src, "SRC lies inside DST"},
      {t.scratch.path() + "/none", t.dst, "SRC is not a folder"},
  };
  for (const Case& c : cases) {
    RunResult r = run_tree({c.src, c.dst});
    EXPECT_EQ(r.status, 2) << c.src << " " << c.dst;
    EXPECT_TRUE(has(r.err, c.message)) << r.err;
  }
  RunResult r = run_tree({"--report", t.src + "/rooms/report.html", t.src, t.dst});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(has(r.err, "treelift: the report " + t.src + "/rooms/report.html lies inside SRC"))
      << r.err;
  // check_folders runs before create_directories, so a refusal writes nothing in SRC and makes no
  // DST.
  EXPECT_EQ(read_tree(t.src), kLibrary);
  EXPECT_FALSE(std::filesystem::exists(t.dst));
}

TEST(Tree, ASummaryThatCannotBeWrittenEndsWithStatusOne) {
  Trees t(kLibrary);
  RunResult r = run_capturing([&t](std::FILE*, std::FILE* err) {
    // Every write to /dev/full fails with ENOSPC, so the summary's final flush reports the failure
    // only after every file is done.
    StreamHandle out = open_stream("/dev/full", "w");
    return run_treelift({"treelift", t.src, t.dst}, nullptr, out.get(), err);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "treelift: write: No space left on device\n");
  EXPECT_EQ(read_tree(t.dst)["notes.txt"], kLibrary.at("notes.txt"));  // the work is done
}

// Places in DST that cannot be written (as root, a permission would not
// stop it): a folder's name taken by a file, a file's name by a folder.
TEST(Tree, PlacesInDstThatCannotBeWrittenFailTheirFilesAlone) {
  Trees t(kLibrary);
  // A file where the shared folder must go, and a folder where notes.txt must go. Each fails only
  // the files placed there.
  write_tree(t.dst, {{"shared", "a file where a folder goes\n"}});
  std::filesystem::create_directories(t.dst + "/notes.txt");
  RunResult r = run_tree({t.src, t.dst});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.out, "  notes.txt: cannot write " + t.dst + "/notes.txt: Is a directory\n"))
      << r.out;
  EXPECT_TRUE(has(r.out, "  shared/ball.inc: cannot make folder " + t.dst + "/shared: ")) << r.out;
  // The three rooms scenes; both shared includes fail with their folder.
  EXPECT_TRUE(has(r.out, "lifted     3\n")) << r.out;  // the rooms
  FileMap out = read_tree(t.dst);
  EXPECT_EQ(out["rooms/two.old"], scenelift_of(t.src + "/rooms/two.old").out);
  EXPECT_EQ(out["shared"], "a file where a folder goes\n");
  EXPECT_FALSE(leaves_temporaries(t.dst));
}

TEST(Tree, LinkSharesTheFileInsteadOfCopyingIt) {
  Trees t(kLibrary);
  RunResult r = run_tree({"--link", t.src, t.dst});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(has(r.out, "copied     2 (2 hard-linked)")) << r.out;
  // The copy is a second name for the source's own inode, while a lifted scene is always a new
  // file.
  EXPECT_EQ(inode_of(t.dst + "/notes.txt"), inode_of(t.src + "/notes.txt"));
  EXPECT_NE(inode_of(t.dst + "/rooms/one.old"), inode_of(t.src + "/rooms/one.old"));
}

TEST(Tree, TheReportsListEveryFileWithItsFate) {
  FileMap files = kLibrary;
  // The name carries <, & and >, so the HTML must escape them. fate_in finds it in the JSON as
  // written, unescaped.
  files["bad <&>.old"] = "bogus\n";
  Trees t(files);
  std::string page = t.scratch.path() + "/report.html";
  std::string json = t.scratch.path() + "/report.json";
  RunResult r = run_tree({"--report", page, "--report", json, t.src, t.dst});
  EXPECT_EQ(r.status, 1);
  std::string html, data;
  ASSERT_TRUE(read_whole_file(page, html));
  ASSERT_TRUE(read_whole_file(json, data));
  EXPECT_TRUE(has(html,
                  "<td>bad &lt;&amp;&gt;.old</td><td>scene</td><td>failed</td>"
                  "<td>bad &lt;&amp;&gt;.old, line 1: parse error</td>"))
      << html;
  EXPECT_TRUE(has(html, "<td>notes.txt</td><td>file</td><td>copied</td>"));
  EXPECT_FALSE(has(html, "http")) << "the page fetches nothing";
  EXPECT_EQ(fate_in(data, "bad <&>.old"), "failed");
  EXPECT_EQ(fate_in(data, "rooms/land.hf"), "copied");
  // The counts, checked by hand: five scenes lifted, the two plain files copied, and bad <&>.old
  // failed.
  EXPECT_TRUE(has(data,
                  "\"counts\": {\"lifted\": 5, \"flattened\": 0, \"unchanged\": 0, "
                  "\"copied\": 2, \"linked\": 0, \"failed\": 1"))
      << data;
}

TEST(Tree, PreviewsAreWrittenBesideTheLiftedScenesAndLinkedFromTheReport) {
  // Without sceneview, previews_available is false and --previews is a usage error, so there is
  // nothing to check.
  if (!previews_available()) GTEST_SKIP() << "built without sceneview";
  Trees t(kLibrary);
  std::string page = t.scratch.path() + "/report.html";
  RunResult r = run_tree({"--previews", "--report", page, t.src, t.dst});
  EXPECT_EQ(r.status, 0) << r.out;
  // Only the named scenes get a page, written as REL.html beside the output; included files get
  // none.
  EXPECT_TRUE(has(r.out, "  previews   3\n")) << r.out;  // the named scenes, not the includes
  FileMap out = read_tree(t.dst);
  for (const char* scene : {"rooms/one.old", "rooms/two.old", "rooms/three.old"}) {
    std::string preview = out[std::string(scene) + ".html"];
    EXPECT_TRUE(preview.starts_with("<!DOCTYPE html>")) << scene;
  }
  EXPECT_EQ(out.count("shared/ball.inc.html"), 0u);
  std::string html;
  ASSERT_TRUE(read_whole_file(page, html));
  // The link runs from the report, which sits in the scratch folder, to the page below dst.
  EXPECT_TRUE(has(html, "<a href=\"dst/rooms/one.old.html\">preview</a>")) << html;
  // A rerun keeps the pages of unchanged scenes and still links them.
  r = run_tree({"--previews", "--report", page, t.src, t.dst});
  EXPECT_TRUE(has(r.out, "  previews   3\n")) << r.out;
  // A file of SRC that has a page's name is mirrored, not replaced by the page.
  write_tree(t.src, {{"rooms/two.old.html", "mine\n"}});
  r = run_tree({"--previews", t.src, t.dst});
  EXPECT_TRUE(has(r.out, "  previews   2\n")) << r.out;
  EXPECT_TRUE(has(r.out, "rooms/two.old, no preview: SRC holds a file of the page's name"))
      << r.out;
  EXPECT_EQ(read_tree(t.dst)["rooms/two.old.html"], "mine\n");
}

TEST(Tree, ScenePatternsChooseTheScenes) {
  FileMap files = {{"a/x.scn", "sphere s 1 0 0 0\n"},
                   {"b/x.scn", "sphere s 2 0 0 0\n"},
                   {"c.old", "sphere s 3 0 0 0\n"}};
  Trees t(files);
  RunResult r = run_tree({"--scenes", "a/*.scn", "--scenes", "*.old", t.src, t.dst});
  EXPECT_EQ(r.status, 0);
  FileMap out = read_tree(t.dst);
  EXPECT_EQ(out["a/x.scn"], scenelift_of(t.src + "/a/x.scn").out);
  EXPECT_EQ(out["b/x.scn"], files["b/x.scn"]);  // copied
  EXPECT_EQ(out["c.old"], scenelift_of(t.src + "/c.old").out);
}

TEST(Options, UsageErrorsEndWithStatusTwoAndTheUsage) {
  // Each case is refused with status 2, an error line, the usage line and nothing on out.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"src"},
      {"a", "b", "c"},
      {"-j", "0", "a", "b"},
      {"-jx", "a", "b"},
      {"--report", "r.txt", "a", "b"},
      {"--frobnicate", "a", "b"},
      {"--scenes"},
      {"--force=yes", "a", "b"},
  };
  for (const auto& args : cases) {
    RunResult r = run_tree(args);
    EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
    EXPECT_TRUE(r.err.starts_with("treelift: ")) << r.err;
    EXPECT_TRUE(has(r.err, "\nusage: treelift ")) << r.err;
    EXPECT_EQ(r.out, "");
  }
  RunResult help = run_tree({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("usage: treelift "));
  // Help text that cannot be written ends with status 1, like a summary that cannot be written.
  RunResult full = run_capturing([](std::FILE*, std::FILE* err) {
    StreamHandle out = open_stream("/dev/full", "w");
    return run_treelift({"treelift", "--help"}, nullptr, out.get(), err);
  });
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "treelift: write: No space left on device\n");
  RunResult version = run_tree({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("treelift "));
}

}  // namespace
