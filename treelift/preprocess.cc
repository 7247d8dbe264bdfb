/*
 * Finds the system C preprocessor and runs it on one scene file, collecting what it writes.
 * find_preprocessor searches PATH for an executable "cpp". preprocess_file starts it with
 * posix_spawn: stdin comes from /dev/null, and stdout and stderr go into two close-on-exec pipes.
 * read_both drains both pipes together with poll, and then the child is reaped. An exit status of
 * zero gives "" with the output in `text`; any other end gives a reason, with the first line of
 * the error output when there is one.
 */
#include "preprocess.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Both checks are needed: a directory named cpp can have its execute bit set, and S_ISREG rejects
// it.
bool is_executable(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Owns both ends of the pipe and closes any that are still open on destruction, so each early
// return in preprocess_file closes the pipes.
struct Pipe {
  int ends[2] = {-1, -1};
  // Close-on-exec: another worker's preprocessor must not hold this one's
  // write end open, or its reader would never see the end.
  bool open() { return ::pipe2(ends, O_CLOEXEC) == 0; }
  void close_end(int which) {
    if (ends[which] >= 0) ::close(ends[which]);
    ends[which] = -1;
  }
  ~Pipe() {
    close_end(0);
    close_end(1);
  }
};

// Both pipes read to their ends together, so that neither can fill and
// stall the preprocessor.
void read_both(int out_fd, int err_fd, std::string& out, std::string& err) {
  // A pipe leaves the set at end of file or on a read error, when its fd becomes -1, which poll
  // skips. The loop ends once both have closed. A poll failure other than EINTR returns with what
  // has been read so far.
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* into[2] = {&out, &err};
  int open_count = 2;
  char block[65536];
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      ssize_t got = ::read(fds[k].fd, block, sizeof block);
      // An interrupted read is retried on the next round of poll.
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        fds[k].fd = -1;
        --open_count;
      } else {
        into[k]->append(block, static_cast<size_t>(got));
      }
    }
  }
}

// Text without a newline is returned whole, because find gives npos and substr then takes
// everything.
std::string first_line(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  return line;
}

}  // namespace

std::string find_preprocessor() {
  const char* path = std::getenv("PATH");
  // With PATH unset, only /usr/bin and then /bin are searched.
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  while (true) {
    size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    // An empty entry means the current folder, so "/a::/b" tries /a/cpp, then ./cpp, then /b/cpp.
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/cpp";
    if (is_executable(candidate)) return candidate;
    if (colon == std::string_view::npos) return "";
    dirs.remove_prefix(colon + 1);
  }
}

std::string preprocess_file(const std::string& cpp, const std::string& path, std::string& text) {
  Pipe out, err;
  if (!out.open() || !err.open()) return std::string("cannot make a pipe: ") + std::strerror(errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdin is /dev/null, so cpp can never wait on the terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.ends[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err.ends[1], 2);
  std::vector<std::string> args = {cpp, "-P", "-C", "-undef", "-nostdinc", path};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  // treelift blocks Ctrl-C in its threads (one thread takes it); cpp gets
  // it as any program does.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  int spawned = ::posix_spawn(&child, cpp.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return "cannot start " + cpp + ": " + std::strerror(spawned);
  // The parent must close its own write ends, or read_both would never see end of file, because
  // the parent would still hold a writer.
  out.close_end(1);
  err.close_end(1);
  std::string messages;
  text.clear();
  read_both(out.ends[0], err.ends[0], text, messages);
  int status = 0;
  // Retried on EINTR so that the child is always reaped and its status is known.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal fails this test too, and so it counts as a failure.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  std::string why = "the C preprocessor failed";
  if (!messages.empty()) why += ": " + first_line(messages);
  return why;
}
