#include "import_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace meshimport {
namespace {

// A read-only stream over bytes in memory or an open file, which counts
// the reads that find nothing left.
struct WatchedStream : Assimp::IOStream {
  const char* bytes = nullptr;  // in memory, or
  std::FILE* file = nullptr;    // on disk
  std::size_t size = 0;
  std::size_t position = 0;
  std::size_t reads_at_end = 0;

  ~WatchedStream() override {
    if (file != nullptr) std::fclose(file);
  }

  std::size_t Read(void* buffer, std::size_t item_size, std::size_t count) override {
    if (item_size == 0 || count == 0) return 0;
    std::size_t items = position < size ? std::min(count, (size - position) / item_size) : 0;
    if (items == 0) {
      if (++reads_at_end > kMaxReadsAtEnd) throw ReadPastEnd();
      return 0;
    }
    if (file != nullptr) {
      items = std::fread(buffer, item_size, items, file);
    } else {
      std::memcpy(buffer, bytes + position, items * item_size);
    }
    position += items * item_size;
    return items;
  }

  std::size_t Write(const void*, std::size_t, std::size_t) override { return 0; }

  aiReturn Seek(std::size_t offset, aiOrigin origin) override {
    std::size_t base = origin == aiOrigin_SET ? 0 : origin == aiOrigin_CUR ? position : size;
    if (offset > size - base) return aiReturn_FAILURE;  // past the end
    std::size_t target = base + offset;
    if (file != nullptr && std::fseek(file, static_cast<long>(target), SEEK_SET) != 0)
      return aiReturn_FAILURE;
    position = target;
    return aiReturn_SUCCESS;
  }

  std::size_t Tell() const override { return position; }
  std::size_t FileSize() const override { return size; }
  void Flush() override {}
};

// A failure of the system rather than of the file: the import cannot go
// on as if the file were missing, and ends naming it.
bool out_of_resources(int error_number) {
  return error_number == ENOMEM || error_number == EMFILE || error_number == ENFILE ||
         error_number == EIO;
}

bool reading(const char* mode) { return mode == nullptr || std::strchr(mode, 'r') != nullptr; }

}  // namespace

ReadPastEnd::ReadPastEnd()
    : std::runtime_error(
          "the reader kept asking for bytes past the end of the file "
          "(a truncated or damaged file?)") {}

ImportIO::ImportIO(std::string main_path, const std::string* main_bytes, SideFiles side,
                   Losses& losses)
    : main_path_(std::move(main_path)),
      main_bytes_(main_bytes),
      side_(std::move(side)),
      losses_(losses) {}

void ImportIO::refuse(const std::string& path, const SideFile& opened) const {
  add_line(losses_.named, "file " + shown_name(side_, path) + ": " + problem_words(opened));
}

bool ImportIO::Exists(const char* path) const {
  if (path == nullptr) return false;
  if (main_path_ == path) return main_bytes_ != nullptr || ::access(path, F_OK) == 0;
  // Not named here: the reader may try several names for one file, and
  // says which one it missed (see library_log.h); Open names what it refuses.
  if (!may_read(side_, path)) return false;
  struct stat status {};
  return ::stat(path, &status) == 0;
}

Assimp::IOStream* ImportIO::Open(const char* path, const char* mode) {
  if (path == nullptr || !reading(mode)) return nullptr;
  auto stream = std::make_unique<WatchedStream>();
  if (main_bytes_ != nullptr && main_path_ == path) {
    stream->bytes = main_bytes_->data();
    stream->size = main_bytes_->size();
    return stream.release();
  }
  // The file named on the command line was checked by mesh_input; the
  // others are held to the model's folder. Only regular files are opened:
  // a folder or a device named inside a model is as good as missing, and a
  // named pipe would block.
  SideFile opened = main_path_ == path ? SideFile{regular_file::open_regular(path), {}}
                                       : open_side_file(side_, path);
  if (main_path_ == path && opened.file.problem != regular_file::OpenProblem::none)
    opened.problem = SideProblem::failed;
  if (opened.problem == SideProblem::failed && out_of_resources(opened.file.error_number))
    throw std::runtime_error(shown_name(side_, path) + ": " +
                             std::strerror(opened.file.error_number));
  if (opened.problem != SideProblem::none) {
    // Readers probe for files that may not be there (an MD3's shader
    // scripts two folders up): one outside that does not exist is as
    // missing as one inside, and not named.
    struct stat status {};
    bool exists = ::lstat(path, &status) == 0;
    if (opened.problem != SideProblem::not_found && main_path_ != path &&
        (opened.problem != SideProblem::outside || exists))
      refuse(path, opened);
    return nullptr;
  }
  stream->file = ::fdopen(opened.file.fd, "rb");
  if (stream->file == nullptr) {
    ::close(opened.file.fd);
    return nullptr;
  }
  // Reads stop at the size the file had when opened.
  stream->size = static_cast<std::size_t>(opened.file.size_bytes);
  return stream.release();
}

void ImportIO::Close(Assimp::IOStream* stream) { delete stream; }

}  // namespace meshimport
