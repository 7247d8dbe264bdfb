#include "cpu_cap.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>

#include "options.h"
#include "run_ending.h"

namespace hfimport {

namespace {

// Written from the signal handler, so made before: no allocation there.
char cap_message[4096];
std::size_t cap_message_length = 0;
// The error stream as it was: during the run descriptor 2 catches what
// libraries write themselves.
int message_fd = STDERR_FILENO;

extern "C" void past_the_cap(int) {
  ssize_t ignored = ::write(message_fd, cap_message, cap_message_length);
  (void)ignored;
  ::_exit(run_ending::kStatusFailure);
}

}  // namespace

void cap_processor_time(int argc, char** argv) {
  try {
    Command command = parse_command_line(run_ending::arguments_after_name(argc, argv));
    if (command.kind != CommandKind::import || command.options.cpu_seconds <= 0) return;
    int seconds = command.options.cpu_seconds;
    int length = std::snprintf(cap_message, sizeof cap_message,
                               "hfimport: %s: the import took more than %d s of processor time\n",
                               command.options.raster.c_str(), seconds);
    if (length <= 0) return;
    int copy = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (copy >= 0) message_fd = copy;
    cap_message_length =
        std::min<std::size_t>(static_cast<std::size_t>(length), sizeof cap_message - 1);
    struct sigaction action {};
    action.sa_handler = past_the_cap;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGXCPU, &action, nullptr) != 0) return;
    // SIGXCPU at the soft cap; the hard one a little later, in case a
    // library blocks the signal.
    rlimit time{static_cast<rlim_t>(seconds), static_cast<rlim_t>(seconds) + 5};
    setrlimit(RLIMIT_CPU, &time);
  } catch (const std::bad_alloc&) {
    // The run itself reports the lack of memory.
  }
}

}  // namespace hfimport
