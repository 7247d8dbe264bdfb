// Inputs that are not plain files, and files made to exhaust the import:
// pipes of every kind read once, a model that grows past the memory cap,
// and an output pipe whose reader went away.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "crash_guard.h"
#include "memory_limit.h"
#include "meshimport.h"
#include "test_support.h"

namespace meshimport {
namespace {

constexpr const char* kTriangleObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

RunResult run(const std::vector<std::string>& args) {
  return run_capturing(
      [&](std::FILE* out, std::FILE* err) { return run_meshimport(args, out, err); });
}

// Writes bytes (fewer than a pipe holds) into the pipe and closes its
// write end, before the import child is made: a copy of an open write end
// in the child would keep its read from ever ending.
void feed(TestPipe& pipe, const std::string& bytes) {
  write_all(pipe.write_end, bytes);
  pipe.close_write();
}

// A named pipe, a process substitution's /dev/fd/N, and standard input,
// each read once: the same text as from a file.
TEST(HostileInput, PipesOfEveryKindGiveTheFileText) {
  ScratchDirectory folder;
  RunResult from_file = run({folder.write("t.obj", kTriangleObj)});
  ASSERT_EQ(from_file.status, 0) << from_file.err;

  std::string fifo = folder.path() + "/t.obj.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    StreamHandle end = open_stream(fifo.c_str(), "wb");
    if (end) std::fputs(kTriangleObj, end.get());
  });
  RunResult from_fifo = run({"--format", "obj", fifo});
  writer.join();
  EXPECT_EQ(from_fifo.status, 0) << from_fifo.err;
  EXPECT_EQ(from_fifo.out, from_file.out);

  TestPipe substitution;
  feed(substitution, kTriangleObj);
  RunResult from_fd = run({"/dev/fd/" + std::to_string(substitution.read_end)});
  EXPECT_EQ(from_fd.status, 0) << from_fd.err;
  EXPECT_EQ(from_fd.out, from_file.out);

  TestPipe standard_input;
  int saved = ::dup(STDIN_FILENO);
  ::dup2(standard_input.read_end, STDIN_FILENO);
  feed(standard_input, kTriangleObj);
  RunResult from_stdin = run({"--format", "obj", "-"});
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  EXPECT_EQ(from_stdin.status, 0) << from_stdin.err;
  EXPECT_EQ(from_stdin.out, from_file.out);
}

// A glTF whose 40 nodes each place the next twice asks for 2^40 copies of
// its triangle: the cap ends it, naming the file and the cap.
TEST(HostileInput, ExponentialNodeGraphStopsAtTheMemoryCap) {
  if (!memory_cap_available()) GTEST_SKIP() << "no memory cap beside an address sanitizer";
  std::string nodes;
  for (int i = 0; i < 40; ++i)
    nodes += "{\"children\":[" + std::to_string(i + 1) + "," + std::to_string(i + 1) + "]},";
  nodes += "{\"mesh\":0}";
  // Three corners (0 0 0, 1 0 0, 0 1 0) as 32-bit floats, and indices 0 1 2.
  std::string gltf =
      "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
      "\"nodes\":[" +
      nodes +
      "],"
      "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1}]}],"
      "\"buffers\":[{\"byteLength\":44,\"uri\":\"data:application/octet-stream;base64,"
      "AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAABAAIAAAA=\"}],"
      "\"bufferViews\":[{\"buffer\":0,\"byteLength\":36},"
      "{\"buffer\":0,\"byteOffset\":36,\"byteLength\":6}],"
      "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\","
      "\"min\":[0,0,0],\"max\":[1,1,0]},"
      "{\"bufferView\":1,\"componentType\":5123,\"count\":3,\"type\":\"SCALAR\"}]}";
  ScratchDirectory folder;
  std::string file = folder.write("dag.gltf", gltf);
  RunResult result = run({"--memory-limit", "256M", file});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "meshimport: " + file +
                            ": out of memory (the import is limited to 256.0 MiB, see "
                            "--memory-limit)\n");
}

// The other programs end by the signal, without a word, when the reader of
// their output goes away; so does this one, import child and all.
TEST(HostileInput, ClosedOutputPipeEndsQuietlyBySigpipe) {
  ScratchDirectory folder;
  std::string file = folder.write("t.obj", kTriangleObj);
  TestPipe output;
  output.close_read();
  StreamHandle out(::fdopen(output.release_write(), "wb"));
  ASSERT_NE(out, nullptr);
  RunResult result = run_capturing(
      [&](std::FILE*, std::FILE* err) { return run_meshimport({file}, out.get(), err); });
  EXPECT_EQ(result.status, kStatusSignalBase + SIGPIPE);
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace meshimport
