/*
 * Runs the system's cpp as a child process whose standard output is a pipe, read through a FILE*.
 * start_cpp must succeed before run.output is read, and finish_cpp then closes that stream and
 * waits for the child.
 */
#include "cpp_pipe.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool start_cpp(const std::string& file, const std::vector<std::pair<std::string, bool>>& names,
               CppRun& run, std::string& problem) {
  // Comments are kept (-C), so that a superquadric written in one is still
  // seen; no predefined or system names take part.
  std::vector<std::string> words = {"cpp", "-x", "c", "-undef", "-nostdinc", "-C", "-w"};
  // The -D and -U words keep the order in which they were given.
  for (const auto& [name, define] : names) words.push_back((define ? "-D" : "-U") + name);
  words.push_back(file[0] == '-' ? "./" + file : file);  // never taken for an option
  std::vector<char*> argv;
  // argv points into `words`, so `words` must stay alive and unchanged until the spawn has run.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int ends[2];
  // Both ends close on exec; the dup2 action gives the child its own copy of the write end as its
  // stdout.
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    problem = std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  int failed = ::posix_spawnp(&run.pid, "cpp", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  if (failed != 0) {
    ::close(ends[0]);
    // posix_spawnp returns its error number rather than setting errno.
    problem = std::strerror(failed);
    return false;
  }
  run.output = ::fdopen(ends[0], "r");
  if (run.output == nullptr) {
    problem = std::strerror(errno);
    ::close(ends[0]);
    finish_cpp(run);
    return false;
  }
  return true;
}

int finish_cpp(CppRun& run) {
  if (run.output != nullptr) std::fclose(run.output);
  run.output = nullptr;
  int status = 0;
  while (::waitpid(run.pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
