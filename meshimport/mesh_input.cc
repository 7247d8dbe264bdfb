/*
 * Opens a path, or standard input for "-", and decides whether the import library reads a file
 * itself or reads bytes held in memory. A regular file is only checked, then closed, and its path
 * is passed on. A directory is refused with EISDIR. A pipe, standard input or any other readable
 * stream is read to its end into input.bytes, and the library is given the name memory_path
 * builds. Each failure comes back as a single line that carries the system's errno text.
 */
#include "mesh_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace meshimport {
namespace {

std::string failure(const std::string& name, int error_number) {
  return "meshimport: " + name + ": " + std::strerror(error_number) + "\n";
}

// Everything left in fd. Returns 0 or the errno of a failed read.
int read_all(int fd, std::string& bytes) {
  constexpr std::size_t kBlock = 1 << 16;
  for (;;) {
    std::size_t used = bytes.size();
    // The string grows by a block before each read and is cut back to what arrived, so a short or
    // failed read leaves no unfilled bytes in it; errno is saved first, before anything else can
    // overwrite it.
    bytes.resize(used + kBlock);
    ssize_t got = ::read(fd, bytes.data() + used, kBlock);
    int error_number = got < 0 ? errno : 0;
    bytes.resize(used + static_cast<std::size_t>(got > 0 ? got : 0));
    if (got == 0) return 0;
    // An interrupted read is tried again, while end of input ends the loop with 0.
    if (got < 0 && error_number != EINTR) return error_number;
  }
}

}  // namespace

std::string memory_path(const std::string& name, const std::string& format) {
  return format.empty() ? name : name + "." + format;
}

std::string open_mesh_input(const std::string& path, const std::string& format, MeshInput& input) {
  bool standard_input = path == "-";
  input.name = standard_input ? "stdin" : path;
  int fd = standard_input ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failure(input.name, errno);
  struct stat status {};
  int error_number = ::fstat(fd, &status) != 0 ? errno : 0;
  if (error_number == 0 && S_ISDIR(status.st_mode)) error_number = EISDIR;
  // Standard input goes to memory even when it is redirected from a regular file, since the
  // library is only given a path to open.
  if (error_number == 0 && S_ISREG(status.st_mode) && !standard_input) {
    ::close(fd);
    input.path = path;
    input.in_memory = false;
    return "";
  }
  if (error_number == 0) error_number = read_all(fd, input.bytes);
  // Only a descriptor opened here is closed; standard input stays open.
  if (!standard_input) ::close(fd);
  if (error_number != 0) return failure(input.name, error_number);
  input.path = memory_path(input.name, format);
  input.in_memory = true;
  return "";
}

}  // namespace meshimport
