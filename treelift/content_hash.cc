/*
 * Hashes bytes into a 64-bit value, reads files whole or in fixed blocks, and turns hashes into
 * hex text and back. A ContentHash carries the state and the byte count across calls of
 * hash_bytes, and hash_value folds the count in only at the end. hash_file feeds the hash one full
 * kHashBlock at a time through read_block, so that each call but the last sees exactly that many
 * bytes. Both file readers keep the read's errno across close, so that callers report the read's
 * own error.
 */
#include "content_hash.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t kMultiplier = 0xff51afd7ed558ccdULL;

std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= kMultiplier;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

}  // namespace

// Eight bytes at a time, each word mixed into the state; the length goes in
// at the end, so that trailing zero bytes change the hash.
void hash_bytes(ContentHash& h, std::string_view bytes) {
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    // Each word is mixed with its offset in the whole stream (the length so far plus i), so equal
    // words at different places add differently.
    h.state = (h.state ^ mix(word + h.length + i)) * kMultiplier;
    h.state ^= h.state >> 29;
  }
  std::uint64_t tail = 0;
  // The last one to seven bytes are packed low byte first: "ab" gives 0x6261.
  for (size_t k = 0; i + k < bytes.size(); ++k) {
    tail |= std::uint64_t{static_cast<unsigned char>(bytes[i + k])} << (8 * k);
  }
  // Tail bytes are mixed per call, so hashing "abcdefghij" at once differs from hashing it as two
  // halves; callers must split the same way each time.
  if (i < bytes.size()) {
    h.state = (h.state ^ mix(tail + h.length + i + 1)) * kMultiplier;
    h.state ^= h.state >> 29;
  }
  h.length += bytes.size();
}

// The count is mixed on its own before it meets the state.
std::uint64_t hash_value(const ContentHash& h) { return mix(h.state ^ mix(h.length)); }

std::uint64_t hash_of(std::string_view bytes) {
  ContentHash h;
  hash_bytes(h, bytes);
  return hash_value(h);
}

bool read_whole_file(const std::string& path, std::string& text) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Read into room for the size the file has now, in one piece; a file
  // that grows meanwhile is read on to its end.
  struct stat st;
  // The +1 below lets a file that is still its stat size end in one read: a 10-byte file gets 11
  // bytes of room, 10 come back, and the loop stops; had it grown to 11, the room fills and 65536
  // more are added.
  size_t room = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  text.resize(room + 1);
  size_t filled = 0;
  while (true) {
    if (filled == text.size()) text.resize(text.size() + 65536);
    ssize_t got = read_block(fd, text.data() + filled, text.size() - filled);
    if (got < 0) {
      int error = errno;
      ::close(fd);
      text.clear();
      errno = error;
      return false;
    }
    filled += static_cast<size_t>(got);
    // read_block returns short only at the end of the file.
    if (filled < text.size()) break;
  }
  ::close(fd);
  text.resize(filled);
  return true;
}

ssize_t read_block(int fd, char* block, size_t size) {
  size_t filled = 0;
  while (filled < size) {
    ssize_t got = ::read(fd, block + filled, size - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    // End of file: the count so far, 0 for an empty file.
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(filled);
}

bool hash_file(const std::string& path, std::uint64_t& hash) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  auto block = std::make_unique_for_overwrite<char[]>(kHashBlock);
  ContentHash h;
  while (true) {
    ssize_t got = read_block(fd, block.get(), kHashBlock);
    if (got < 0) {
      int error = errno;
      ::close(fd);
      errno = error;
      return false;
    }
    hash_bytes(h, std::string_view(block.get(), static_cast<size_t>(got)));
    // A file of exactly kHashBlock bytes takes one more read of 0 bytes, which leaves the hash as
    // it was.
    if (static_cast<size_t>(got) < kHashBlock) break;
  }
  ::close(fd);
  hash = hash_value(h);
  return true;
}

std::string hex64(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  // Digits are written from the last place, lowest four bits first: 255 gives "00000000000000ff".
  for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<size_t>(i)] = kDigits[value & 15];
  return text;
}

bool parse_hex64(std::string_view text, std::uint64_t& value) {
  if (text.size() != 16) return false;
  value = 0;
  for (char c : text) {
    // Lower-case digits only, as hex64 writes them; "FF" is refused.
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    value = value << 4 | static_cast<std::uint64_t>(digit);
  }
  return true;
}
