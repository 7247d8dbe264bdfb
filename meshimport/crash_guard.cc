#include "crash_guard.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "meshimport.h"

namespace meshimport {

int run_guarded(const std::function<int()>& work, const std::string& name, std::FILE* out,
                std::FILE* err) {
  // Whatever is buffered now would otherwise be written by both processes.
  std::fflush(out);
  std::fflush(err);
  pid_t child = fork();
  if (child < 0) return work();
  if (child == 0) {
    int status = work();
    std::fflush(out);
    std::fflush(err);
    _exit(status);  // the parent's state is the parent's to clean up
  }
  int wait_status = 0;
  while (waitpid(child, &wait_status, 0) < 0) {
    if (errno != EINTR) return kStatusFailure;
  }
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  int signal_number = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
  std::string message = signal_number == SIGPIPE
                            ? "meshimport: write: " + std::string(std::strerror(EPIPE)) + "\n"
                            : "meshimport: " + name + ": the import stopped with signal " +
                                  std::to_string(signal_number) + " (" + strsignal(signal_number) +
                                  ")\n";
  std::fwrite(message.data(), 1, message.size(), err);
  std::fflush(err);
  return kStatusFailure;
}

}  // namespace meshimport
