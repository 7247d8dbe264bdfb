// Reading the values of one mesh input file, with the checks that keep every
// table access in bounds. A value that is missing, does not convert or is
// out of its range ends the run with a message naming the file and the item;
// a file that cannot be read ends it with "facetor: FILE: REASON".
#pragma once

#include <cstdint>
#include <string>

#include "number_reader.h"

namespace facetor {

struct InputFile {
  NumberReader reader;
  std::string name;  // used in messages
};

InputFile make_input_file(InputSource source, std::string name);

// What is being read, for messages: label, then the number when it is not
// negative, then the detail when there is one ("polygon 2 vertex index").
struct Item {
  const char* label;
  std::int64_t number = -1;
  const char* detail = nullptr;
};

// Ends the run with the message for a read that gave no number.
[[noreturn]] void fail_read(const InputFile& file, const Item& item, ReadResult result);

// The next "%d" value. Inline: it is read for every corner of every polygon.
inline std::int32_t need_int(InputFile& file, const Item& item) {
  std::int32_t value = 0;
  ReadResult result = read_usual_int(file.reader, value);
  if (result != ReadResult::number) fail_read(file, item, result);
  return value;
}

// The next "%f" value.
float need_float(InputFile& file, const Item& item);

// The next "%d" value, which must not be negative.
std::int32_t need_count(InputFile& file, const Item& item);

// Ends the run: index is outside 1..count.
[[noreturn]] void fail_index(const InputFile& file, const Item& item, std::int32_t index,
                             std::int32_t count);

// The next "%d" value, which must lie in 1..count; returned zero-based.
inline std::int32_t need_index(InputFile& file, const Item& item, std::int32_t count) {
  std::int32_t index = need_int(file, item);
  if (index < 1 || index > count) fail_index(file, item, index, count);
  return index - 1;
}

// Ends the run with status 1 and "facetor: FILE: ITEM: PROBLEM".
[[noreturn]] void fail_input(const InputFile& file, const Item& item, const std::string& problem);

}  // namespace facetor
