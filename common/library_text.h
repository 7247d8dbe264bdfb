// Text that a library under GDAL writes straight to the error stream (an
// HDF5 error stack, a netCDF DAP client's complaint, GDAL's own default
// messages from its worker threads) instead of through GDAL's handler.
// While a LibraryText lives, file descriptor 2 goes to an unnamed temporary
// file; each drain() passes the whole lines caught so far on as
// "WHO: FILE: LINE" (none when quiet), and the end passes on the rest and
// gives descriptor 2 back. The program's own messages go to stream(): the
// error stream as it was. Where no temporary file can be made, nothing is
// caught and the text goes where it went. The caller owns all of it: the
// prefix, the file named, whether to be quiet, and whether descriptor 2 is
// to be left alone (a fuzzer's: a sanitizer's report of a crash goes there).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

namespace library_text {

// At most this much caught text is shown in a run: a stack can be long, and
// it is only a warning.
inline constexpr std::size_t kMostShown = 16384;

namespace detail {

inline int temporary_file() {
  const char* folder = std::getenv("TMPDIR");
  std::string where = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  int fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_APPEND | O_CLOEXEC, 0600);
  std::string pattern = where + "/caught-XXXXXX";
  if (fd < 0) {
    fd = ::mkostemp(pattern.data(), O_APPEND | O_CLOEXEC);
    if (fd >= 0) ::unlink(pattern.c_str());
  }
  if (fd >= 0 && fd <= STDERR_FILENO) {  // a standard stream was closed: leave it be
    ::close(fd);
    fd = -1;
  }
  return fd;
}

// GDAL's default handler (a thread without the program's) writes
// "ERROR 1: ..." or "Warning 1: ..."; the number means nothing to a user.
inline std::string_view without_gdal_level(std::string_view line, bool& warning) {
  for (std::string_view level : {"ERROR ", "Warning "}) {
    if (line.rfind(level, 0) != 0) continue;
    std::size_t colon = line.find(": ", level.size());
    if (colon == std::string_view::npos) break;
    std::string_view number = line.substr(level.size(), colon - level.size());
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) break;
    warning = level == "Warning ";
    return line.substr(colon + 2);
  }
  return line;
}

}  // namespace detail

// Whether a LibraryText catches anything: `left_alone` keeps descriptor 2
// as it is.
enum class Descriptor2 { caught, left_alone };

class LibraryText {
 public:
  // `who` is the program's prefix ("hfimport"); `file` the input as named.
  LibraryText(std::string who, std::string file, std::FILE* err, bool quiet,
              Descriptor2 descriptor_2 = Descriptor2::caught)
      : who_(std::move(who)), file_(std::move(file)), err_(err), quiet_(quiet) {
    if (descriptor_2 == Descriptor2::left_alone) return;
    std::fflush(stderr);
    caught_ = detail::temporary_file();
    if (caught_ < 0) return;
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved_ >= 0 && err_ == stderr) {
      int copy = ::fcntl(saved_, F_DUPFD_CLOEXEC, 3);
      own_ = copy >= 0 ? ::fdopen(copy, "w") : nullptr;
      if (own_ != nullptr) {
        std::setvbuf(own_, nullptr, _IONBF, 0);  // as stderr: each message at once
      } else if (copy >= 0) {
        ::close(copy);
      }
    }
    if (saved_ < 0 || (err_ == stderr && own_ == nullptr) || ::dup2(caught_, STDERR_FILENO) < 0) {
      if (own_ != nullptr) std::fclose(own_);
      if (saved_ >= 0) ::close(saved_);
      ::close(caught_);
      own_ = nullptr;
      saved_ = caught_ = -1;
    }
  }

  ~LibraryText() {
    if (caught_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    try {
      pass_on(true);
    } catch (...) {
      // No memory for the text: it is only a warning.
    }
    ::close(caught_);
    if (own_ != nullptr) std::fclose(own_);
  }

  LibraryText(const LibraryText&) = delete;
  LibraryText& operator=(const LibraryText&) = delete;

  // Where the program's own messages go while text is caught.
  std::FILE* stream() const { return own_ != nullptr ? own_ : err_; }

  // Passes on the whole lines caught so far; the file is emptied after.
  void drain() {
    if (caught_ < 0) return;
    try {
      pass_on(false);
    } catch (...) {
      // No memory for the text: it is only a warning.
    }
  }

 private:
  void pass_on(bool all) {
    std::fflush(stderr);
    char block[4096];
    for (off_t at = 0;;) {
      ssize_t length = ::pread(caught_, block, sizeof block, at);
      if (length <= 0) break;
      at += length;
      if (partial_.size() < kMostShown) partial_.append(block, static_cast<std::size_t>(length));
    }
    // Appends go to the new end: writers on other threads lose at most what
    // they wrote since the read above.
    if (::ftruncate(caught_, 0) != 0) return;
    std::string_view rest = partial_;
    std::FILE* to = stream();
    while (!rest.empty()) {
      std::size_t end = rest.find('\n');
      if (end == std::string_view::npos && !all) break;
      std::string_view line = rest.substr(0, end);
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
      if (line.empty() || quiet_ || to == nullptr || shown_ >= kMostShown) continue;
      shown_ += line.size();
      if (line.rfind(who_ + ": ", 0) == 0) {  // the program's own, sent to descriptor 2
        std::fprintf(to, "%.*s\n", static_cast<int>(line.size()), line.data());
        continue;
      }
      bool warning = false;
      line = detail::without_gdal_level(line, warning);
      std::fprintf(to, "%s: %s: %s%.*s\n", who_.c_str(), file_.c_str(), warning ? "warning: " : "",
                   static_cast<int>(line.size()), line.data());
    }
    partial_ = std::string(rest);
  }

  std::string who_;
  std::string file_;
  std::FILE* err_;
  bool quiet_;
  std::FILE* own_ = nullptr;  // the saved error stream, when err_ is stderr
  int saved_ = -1;            // descriptor 2 as it was
  int caught_ = -1;           // the temporary file
  std::string partial_;       // a line not yet ended
  std::size_t shown_ = 0;     // bytes passed on: at most a screenful or so
};

}  // namespace library_text
