#include "library_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace hfimport {

namespace {

// At most this much caught text is shown in a run: a stack can be long, and
// it is only a warning.
constexpr std::size_t kMostShown = 16384;

std::atomic<bool> left_alone{false};

int temporary_file() {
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
std::string_view without_gdal_level(std::string_view line, bool& warning) {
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

}  // namespace

void leave_descriptor_2() { left_alone = true; }

LibraryText::LibraryText(std::string who, std::string file, std::FILE* err, bool quiet)
    : who_(std::move(who)), file_(std::move(file)), err_(err), quiet_(quiet) {
  if (left_alone) return;
  std::fflush(stderr);
  caught_ = temporary_file();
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

LibraryText::~LibraryText() {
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

void LibraryText::drain() {
  if (caught_ < 0) return;
  try {
    pass_on(false);
  } catch (...) {
    // No memory for the text: it is only a warning.
  }
}

void LibraryText::pass_on(bool all) {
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
    line = without_gdal_level(line, warning);
    std::fprintf(to, "%s: %s: %s%.*s\n", who_.c_str(), file_.c_str(), warning ? "warning: " : "",
                 static_cast<int>(line.size()), line.data());
  }
  partial_ = std::string(rest);
}

}  // namespace hfimport
