// The kernel's socket block, in a child process of its own (it stays for
// the life of the process): an Internet socket is refused through the
// native call, the x32 call and the i386 call through int 0x80; a local
// socket is still made; with --allow-network there is no block.
#include "no_network.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace hfimport {

namespace {

enum class Call { native, x32, i386 };

// The call's result as the kernel returns it: a descriptor, or -errno.
long internet_socket(Call call) {
#if defined(__x86_64__)
  if (call == Call::x32) {
    long result = syscall(0x40000000 | 41, AF_INET, SOCK_STREAM, 0);  // x32 socket
    return result < 0 ? -errno : result;
  }
  if (call == Call::i386) {
    long result = 359;  // i386 socket
    long domain = AF_INET;
    long type = SOCK_STREAM;
    long protocol = 0;
    asm volatile("int $0x80"
                 : "+a"(result)
                 : "b"(domain), "c"(type), "d"(protocol)
                 : "memory", "r8", "r9", "r10", "r11");
    return result;
  }
#endif
  (void)call;
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  return fd < 0 ? -errno : fd;
}

// What the call gives in a child after the block for `args` was set up:
// the exit status carries -errno (or 0 for a descriptor).
int in_child(const std::vector<std::string>& args, Call call) {
  pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv = {const_cast<char*>("hfimport")};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    refuse_internet_sockets_unless_allowed(static_cast<int>(argv.size() - 1), argv.data());
    long result = internet_socket(call);
    int local = socket(AF_UNIX, SOCK_STREAM, 0);
    if (local < 0) _exit(100);
    _exit(result >= 0 ? 0 : static_cast<int>(-result) & 0x7f);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(NoNetwork, EveryKindOfCallIsRefused) {
  EXPECT_EQ(in_child({"a.tif"}, Call::native), EACCES);
#if defined(__x86_64__)
  EXPECT_EQ(in_child({"a.tif"}, Call::x32), EACCES);
  EXPECT_EQ(in_child({"a.tif"}, Call::i386), EACCES);
#endif
}

TEST(NoNetwork, AllowedOrNotARunNothingIsBlocked) {
  EXPECT_EQ(in_child({"--allow-network", "a.tif"}, Call::native), 0);
  EXPECT_EQ(in_child({"--help"}, Call::native), 0);
#if defined(__x86_64__)
  // Without the block the foreign calls reach the kernel: whatever it
  // says, it is not the block's refusal.
  EXPECT_NE(in_child({"--allow-network", "a.tif"}, Call::i386), EACCES);
#endif
}

}  // namespace

}  // namespace hfimport
