// hfinfo on inputs and output names meant to make it block, destroy or
// lose: each case is set up here in a scratch folder, and asserts the
// message, the status, that the folder holds afterwards what it should
// (nothing of a failed run: no file, no staging folder) and that the
// devices named were left as they were; each run is a child process under
// bounds of time and memory (bounded_run.h).
#include <gdal.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bounded_run.h"
#include "hfinfo.h"
#include "hfinfo_test_support.h"

namespace {

// Every entry of the folder, by name: the bytes of a regular file, "->"
// and the target of a symlink, "fifo" for a FIFO.
std::map<std::string, std::string> contents(const std::string& folder) {
  std::map<std::string, std::string> found;
  for (auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (entry.is_symlink()) {
      found[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_fifo()) {
      found[name] = "fifo";
    } else if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      found[name] = bytes.str();
    } else {
      found[name] = "other";
    }
  }
  return found;
}

bool is_character_device(const char* path) {
  struct stat status {};
  return ::lstat(path, &status) == 0 && S_ISCHR(status.st_mode);
}

struct HostileCase {
  const char* name;
  // Makes what the case needs in the folder {D}; a.hf is already there.
  std::function<void(const std::string& folder)> setup;
  std::vector<std::string> args;  // {D}: the folder, {F}: a.hf
  const char* err;
  int status;
  // The folder afterwards: what changed from before (empty: nothing).
  std::function<void(const std::string& folder)> check;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

std::string placed(std::string text, const std::string& folder) {
  for (std::size_t at; (at = text.find("{D}")) != std::string::npos;) text.replace(at, 3, folder);
  return replaced(text, folder + "/a.hf");
}

void nothing(const std::string&) {}

RunResult bounded(const std::vector<std::string>& args) {
  return bounded_run([&](std::FILE* out, std::FILE* err) { return run_hfinfo(args, out, err); });
}

void link_to(const std::string& target, const std::string& path) {
  EXPECT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
}

// A pipe's writing end, as the standard output of a run in a pipeline is.
int pipe_end() {
  static int ends[2] = {-1, -1};
  if (ends[1] < 0) {
    EXPECT_EQ(::pipe(ends), 0);
  }
  return ends[1];
}

void make_file(const std::string& path, const std::string& bytes, int mode) {
  std::ofstream(path, std::ios::binary) << bytes;
  ::chmod(path.c_str(), mode);
}

class HostileTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileTest, RefusesOrKeepsWhatIsThere) {
  const HostileCase& c = GetParam();
  ScratchDirectory scratch;
  ASSERT_FALSE(scratch.write("a.hf", hf_bytes(2, {1, 2, kInf, 4})).empty());
  c.setup(scratch.path());
  std::map<std::string, std::string> before = contents(scratch.path());
  std::vector<std::string> args;
  for (const std::string& arg : c.args) args.push_back(placed(arg, scratch.path()));
  RunResult result = bounded(args);
  EXPECT_EQ(result.err, placed(c.err, scratch.path()));
  EXPECT_EQ(result.status, c.status);
  if (c.check) {
    c.check(scratch.path());
  } else {
    EXPECT_EQ(contents(scratch.path()), before);
  }
  EXPECT_TRUE(is_character_device("/dev/full"));
  EXPECT_TRUE(is_character_device("/dev/null"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileTest,
    ::testing::Values(
        HostileCase{"preview_into_dev_full",
                    nothing,
                    {"--preview", "/dev/full", "{F}"},
                    "hfinfo: /dev/full: not a regular file; nothing written\n",
                    1,
                    nullptr},
        HostileCase{"export_into_dev_null",
                    nothing,
                    {"--export", "/dev/null", "--format", "GTiff", "{F}"},
                    "hfinfo: /dev/null: not a regular file; nothing written\n",
                    1,
                    nullptr},
        HostileCase{"symlink_to_a_device",
                    [](const std::string& d) { link_to("/dev/null", (d + "/out.png").c_str()); },
                    {"--preview", "{D}/out.png", "{F}"},
                    "hfinfo: {D}/out.png: not a regular file; nothing written\n",
                    1,
                    nullptr},
        HostileCase{"symlink_to_standard_output",
                    [](const std::string& d) {
                      link_to("/proc/self/fd/" + std::to_string(pipe_end()), d + "/out.tif");
                    },
                    {"--export", "{D}/out.tif", "{F}", "--format", "GTiff"},
                    "hfinfo: {D}/out.tif: not a regular file; nothing written\n",
                    1,
                    nullptr},
        HostileCase{"fifo_as_output",
                    [](const std::string& d) { ::mkfifo((d + "/out.png").c_str(), 0644); },
                    {"--preview", "{D}/out.png", "{F}"},
                    "hfinfo: {D}/out.png: not a regular file; nothing written\n",
                    1,
                    nullptr},
        HostileCase{"fifo_as_input",
                    [](const std::string& d) { ::mkfifo((d + "/b.hf").c_str(), 0644); },
                    {"{D}/b.hf"},
                    "hfinfo: {D}/b.hf: not a regular file\n",
                    1,
                    nullptr},
        HostileCase{"read_only_target",
                    [](const std::string& d) { make_file(d + "/old.tif", "keep", 0444); },
                    {"--export", "{D}/old.tif", "{F}"},
                    "hfinfo: {D}/old.tif: read-only; nothing written\n",
                    1,
                    nullptr},
        HostileCase{"input_through_gzip",
                    nothing,
                    {"--export", "/vsigzip/{F}", "{F}"},
                    "hfinfo: /vsigzip/{F}: is the .hf file itself; nothing written\n",
                    1,
                    nullptr},
        HostileCase{"input_as_a_sub_file",
                    nothing,
                    {"--preview", "/vsisubfile/0_20,{F}", "{F}"},
                    "hfinfo: /vsisubfile/0_20,{F}: is the .hf file itself; nothing written\n",
                    1,
                    nullptr},
        HostileCase{"input_by_another_path",
                    [](const std::string& d) { std::filesystem::create_directory(d + "/sub"); },
                    {"--preview", "{D}/sub/.././a.hf", "{F}"},
                    "hfinfo: {D}/sub/.././a.hf: is the .hf file itself; nothing written\n",
                    1,
                    nullptr},
        HostileCase{"input_through_a_symlink",
                    [](const std::string& d) { link_to("a.hf", (d + "/link.tif").c_str()); },
                    {"--export", "{D}/link.tif", "{F}"},
                    "hfinfo: {D}/link.tif: is the .hf file itself; nothing written\n",
                    1,
                    nullptr},
        HostileCase{"same_name_in_another_folder",
                    [](const std::string& d) { std::filesystem::create_directory(d + "/sub"); },
                    {"--export", "{D}/sub/a.hf", "--format", "GTiff", "{F}"},
                    "",
                    0,
                    [](const std::string& d) {
                      EXPECT_EQ(contents(d)["a.hf"].size(), 20u);  // the input as it was
                      EXPECT_EQ(contents(d + "/sub")["a.hf"].substr(0, 2), "II");
                    }},
        HostileCase{"network_output",
                    nothing,
                    {"--export", "/vsicurl/http://127.0.0.1:9/a.tif", "{F}"},
                    "hfinfo: /vsicurl/http://127.0.0.1:9/a.tif: a network name; hfinfo writes "
                    "only files on this machine\n",
                    1,
                    nullptr},
        HostileCase{"network_input",
                    nothing,
                    {"/vsicurl/http://127.0.0.1:9/a.hf"},
                    "hfinfo: /vsicurl/http://127.0.0.1:9/a.hf: a network name; hfinfo reads only "
                    ".hf files on this machine\n",
                    1,
                    nullptr},
        HostileCase{"archive_output",
                    nothing,
                    {"--export", "/vsizip/{D}/x.zip/a.tif", "{F}"},
                    "hfinfo: /vsizip/{D}/x.zip/a.tif: one of GDAL's virtual file systems; hfinfo "
                    "writes only plain files\n",
                    1,
                    nullptr},
        HostileCase{
            "failed_export_keeps_the_target",
            [](const std::string& d) { make_file(d + "/a.asc", "old grid", 0644); },
            {"--export", "{D}/a.asc", "{F}"},
            "hfinfo: {D}/a.asc: reads back otherwise than the heights: row 2 column 1 "
            "gives 3.4028234663852886e+38 for inf as float32 AAIGrid; a float32 GeoTIFF keeps "
            "every height; nothing written\n",
            1,
            nullptr},
        HostileCase{"export_replaces_the_file_a_symlink_leads_to",
                    [](const std::string& d) {
                      make_file(d + "/real.tif", "old", 0640);
                      link_to("real.tif", (d + "/link.tif").c_str());
                    },
                    {"--export", "{D}/link.tif", "{F}"},
                    "",
                    0,
                    [](const std::string& d) {
                      std::map<std::string, std::string> after = contents(d);
                      EXPECT_EQ(after["link.tif"], "-> real.tif");
                      EXPECT_EQ(after["real.tif"].substr(0, 2), "II");  // a TIFF now
                      struct stat status {};
                      ::stat((d + "/real.tif").c_str(), &status);
                      EXPECT_EQ(status.st_mode & 07777, 0640u);  // the mode it had
                      for (auto& [name, bytes] : after) {
                        EXPECT_EQ(name.find(".hfinfo-"), std::string::npos) << name;
                      }
                    }}),
    case_name);

// A writer that lost bytes without saying so, as GDAL's PNG writer does on
// a full disk: the file size limit stands in for the full disk here. The
// PNG (about 4.7 KB: heights that no filter predicts) goes a little past
// the limit, so that only the last block, written when GDAL closes the
// file, fails, and GDAL does not look at that.
TEST(Hostile, AWriteCutShortIsAFailureAndLeavesNothing) {
  ScratchDirectory scratch;
  std::string file = scratch.write("a.hf", hf_grid(48, [](int x, int y) {
                                     std::uint32_t mixed =
                                         static_cast<std::uint32_t>(x * 64 + y) * 2654435761u;
                                     return static_cast<float>((mixed ^ mixed >> 15) % 65536);
                                   }));
  std::string out = scratch.path() + "/a.png";
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  auto previous = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  RunResult result = bounded({"--export", out, file});
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, previous);
  EXPECT_EQ(result.status, kStatusFailure);
  EXPECT_EQ(result.err.rfind("hfinfo: " + out + ": ", 0), 0u) << result.err;
  EXPECT_NE(result.err.find(": cannot be read back whole after writing ("), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("; nothing written\n"), std::string::npos) << result.err;
  EXPECT_EQ(contents(scratch.path()).size(), 1u);  // the .hf file alone
}

}  // namespace
