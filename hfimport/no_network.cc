#include "no_network.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <new>

#include "options.h"
#include "run_ending.h"

namespace hfimport {

namespace {

#if defined(__x86_64__)
constexpr unsigned kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArchitecture = AUDIT_ARCH_AARCH64;
#else
constexpr unsigned kArchitecture = 0;  // no filter: the network guard alone
#endif

#if defined(__x86_64__)
// x32 calls come with the native architecture but this bit in the number.
constexpr unsigned kForeignCallBit = 0x40000000;
#else
constexpr unsigned kForeignCallBit = 0;
#endif

void install_filter() {
#ifdef __NR_socket
  if (kArchitecture == 0) return;
  sock_filter program[] = {
      // Another architecture's calls (i386 through int 0x80, x32) are
      // refused whatever they are: a socket is opened another way there
      // (socketcall), and the process makes none of them itself.
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, kForeignCallBit == 0 ? 0xffffffffu : kForeignCallBit, 0,
               1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 4),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_INET, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_INET6, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0) {
    prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter, 0, 0);
  }
#endif
}

}  // namespace

void refuse_internet_sockets_unless_allowed(int argc, char** argv) {
  try {
    Command command = parse_command_line(run_ending::arguments_after_name(argc, argv));
    if (command.kind == CommandKind::import && !command.options.allow_network) install_filter();
  } catch (const std::bad_alloc&) {
    // The run itself reports the lack of memory.
  }
}

}  // namespace hfimport
