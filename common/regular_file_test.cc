/*
 * Tests open_regular and stays_within on real files built in a scratch directory: a regular file,
 * a FIFO, a bound Unix socket, symlinks to some of these, a dangling symlink, and system paths.
 * Each test fills a table of names with the result expected for each, then checks every row and
 * names the row when it fails. The first test also reads the opened descriptor, and the second
 * judges every name against one model folder.
 */
#include "regular_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "test_support.h"

namespace {

using regular_file::OpenProblem;

// What opening each kind of name gives: only a regular file (reached
// directly or through a symlink) opens, the rest fail at once with the
// problem that names them.
TEST(OpenRegular, OpensOnlyRegularFilesAndNeverBlocks) {
  ScratchDirectory scratch;
  ASSERT_TRUE(scratch.ok());
  const std::string& dir = scratch.path();
  ASSERT_NE(scratch.write("plain.bin", "12345"), "");
  // The FIFO has no writer, so an open of it could wait for one; open_regular's stat sees it is
  // not a regular file and returns before any open.
  ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir + "/plain.bin", dir + "/link.bin");
  std::filesystem::create_symlink(dir + "/pipe", dir + "/link-to-pipe");
  // stat follows the link to a missing target and fails with ENOENT, which gives not_found.
  std::filesystem::create_symlink(dir + "/nowhere", dir + "/dangling");
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string socket_path = dir + "/socket";
  // Keeps at least one zero byte after the name, since copy writes no terminator and address was
  // zeroed.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  struct Case {
    std::string name;
    OpenProblem problem;
  };
  // For plain.bin/x, a path part is a file, so ENOTDIR results, which problem_of also counts as
  // not_found.
  const Case cases[] = {
      {dir + "/plain.bin", OpenProblem::none},
      {dir + "/link.bin", OpenProblem::none},
      {dir + "/pipe", OpenProblem::not_regular},
      {dir + "/link-to-pipe", OpenProblem::not_regular},
      {dir + "/socket", OpenProblem::not_regular},
      {dir, OpenProblem::not_regular},
      {"/dev/zero", OpenProblem::not_regular},
      {dir + "/dangling", OpenProblem::not_found},
      {dir + "/missing/x", OpenProblem::not_found},
      {dir + "/plain.bin/x", OpenProblem::not_found},
  };
  for (const Case& c : cases) {
    regular_file::OpenedFile opened = regular_file::open_regular(c.name);
    EXPECT_EQ(opened.problem, c.problem) << c.name;
    if (c.problem == OpenProblem::none) {
      EXPECT_GE(opened.fd, 0) << c.name;
      // The symlink row is opened by its resolved name, so fstat reports the five bytes of
      // plain.bin for both rows.
      EXPECT_EQ(opened.size_bytes, 5) << c.name;
      char bytes[8] = {};
      // Asking for 8 bytes and getting 5 shows the descriptor reads the whole file from its start.
      EXPECT_EQ(::read(opened.fd, bytes, sizeof bytes), 5) << c.name;
      ::close(opened.fd);
    } else {
      // A refused name leaves no descriptor behind.
      EXPECT_EQ(opened.fd, -1) << c.name;
    }
  }
  // The fields are fd, problem, error_number and size_bytes; error_number is ignored for
  // not_regular.
  EXPECT_EQ(regular_file::problem_text({-1, OpenProblem::not_regular, 0, 0}), "not a regular file");
  ::close(sock);
}

// Names another file gave, judged against the folder they must stay in,
// after resolving "..", symlinks and missing files' folders.
TEST(StaysWithin, HoldsNamesToTheFolder) {
  ScratchDirectory scratch;
  ASSERT_TRUE(scratch.ok());
  const std::string& dir = scratch.path();
  std::filesystem::create_directories(dir + "/model/textures");
  ASSERT_NE(scratch.write("model/textures/wood.png", "x"), "");
  ASSERT_NE(scratch.write("secret.txt", "x"), "");
  // leak.png lies in model by name but resolves to secret.txt above it, so the check must resolve
  // before comparing.
  std::filesystem::create_symlink(dir + "/secret.txt", dir + "/model/leak.png");
  // A relative target resolves against the link's folder, model, so this link stays inside.
  std::filesystem::create_symlink("textures/wood.png", dir + "/model/inside.png");
  const std::string model = dir + "/model";

  struct Case {
    std::string name;
    bool inside;
  };
  // missing.png is judged by its folder, model itself, so it is inside; ../missing.png's folder
  // resolves to the scratch directory, outside; for model2/x.png neither the name nor its folder
  // resolves, so it is outside.
  const Case cases[] = {
      {model + "/textures/wood.png", true}, {model + "/textures/../textures/wood.png", true},
      {model + "/inside.png", true},        {model + "/missing.png", true},
      {model + "/../secret.txt", false},    {model + "/../missing.png", false},
      {model + "/leak.png", false},         {"/etc/passwd", false},
      {"/proc/self/environ", false},        {model + "2/x.png", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(regular_file::stays_within(c.name, model), c.inside) << c.name;
}

}  // namespace
