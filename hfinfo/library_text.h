// Text that a library under GDAL writes straight to the error stream (an
// HDF5 error stack, a netCDF DAP client's complaint, GDAL's own default
// messages from its worker threads) instead of through GDAL's handler.
// While a LibraryText lives, file descriptor 2 goes to an unnamed temporary
// file; each drain() passes the whole lines caught so far on as
// "WHO: FILE: LINE" (none when quiet), and the end passes on the rest and
// gives descriptor 2 back. The program's own messages go to stream():
// the error stream as it was. Where no temporary file can be made, nothing
// is caught and the text goes where it went.
#pragma once

#include <cstdio>
#include <string>

namespace hfinfo_text {

// For a process whose descriptor 2 must stay as it is (a fuzzer: a
// sanitizer's report of a crash goes there): no LibraryText made after it
// catches anything.
void leave_descriptor_2();

class LibraryText {
 public:
  // `who` is the program's prefix ("hfinfo"); `file` the input as named.
  LibraryText(std::string who, std::string file, std::FILE* err, bool quiet);
  ~LibraryText();
  LibraryText(const LibraryText&) = delete;
  LibraryText& operator=(const LibraryText&) = delete;

  // Where the program's own messages go while text is caught.
  std::FILE* stream() const { return own_ != nullptr ? own_ : err_; }
  // Passes on the whole lines caught so far; the file is emptied after.
  void drain();

 private:
  void pass_on(bool all);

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

}  // namespace hfinfo_text
