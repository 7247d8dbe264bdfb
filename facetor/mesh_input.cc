/*
 * Turns a failed or rejected read of one mesh input file into a thrown Fatal with status 1, whose
 * message names the file and the item being read. fail_read maps each ReadResult to its problem
 * text, except that a read error gives a file-level message built from the errno the reader saved.
 * need_float and need_count wrap the reader and call these on any result other than a number.
 */
#include "mesh_input.h"

#include <cstring>
#include <utility>

#include "fatal.h"

namespace facetor {
namespace {

// Built by appending: operator+ chains of strings trip a false alarm of
// g++ 12's -Wrestrict.
void append_item(std::string& text, const Item& item) {
  text.append(item.label);
  // A negative number means none, so Item{"vertex count"} prints only its label, while
  // Item{"polygon", 2, "colour index"} gives "polygon 2 colour index".
  if (item.number >= 0) text.append(" ").append(std::to_string(item.number));
  if (item.detail != nullptr) text.append(" ").append(item.detail);
}

// The file as a whole is at fault, not the item: "facetor: FILE: REASON".
[[noreturn]] void fail_reading(const InputFile& file) {
  std::string message = "facetor: ";
  message.append(file.name).append(": ").append(std::strerror(file.reader.read_errno)).append("\n");
  throw Fatal{std::move(message), kStatusFailure};
}

}  // namespace

InputFile make_input_file(InputSource source, std::string name) {
  return InputFile{make_number_reader(source), std::move(name)};
}

[[noreturn]] void fail_read(const InputFile& file, const Item& item, ReadResult result) {
  switch (result) {
    case ReadResult::end_of_input: fail_input(file, item, "end of file");
    case ReadResult::out_of_range: fail_input(file, item, "number out of range");
    case ReadResult::read_error: fail_reading(file);
    case ReadResult::not_a_number:
    case ReadResult::number: break;
  }
  // not_a_number and number both fall through to here, since the cases above never return.
  fail_input(file, item, "not a number");
}

void fail_input(const InputFile& file, const Item& item, const std::string& problem) {
  std::string message = "facetor: ";
  message.append(file.name).append(": ");
  append_item(message, item);
  message.append(": ").append(problem).append("\n");
  throw Fatal{std::move(message), kStatusFailure};
}

float need_float(InputFile& file, const Item& item) {
  float value = 0;
  ReadResult result = read_float(file.reader, value);
  if (result != ReadResult::number) fail_read(file, item, result);
  return value;
}

std::int32_t need_count(InputFile& file, const Item& item) {
  std::int32_t count = need_int(file, item);
  // need_int has already turned away values outside int32 range, so only the sign is left to
  // check.
  if (count < 0) fail_input(file, item, std::to_string(count) + " is negative");
  return count;
}

void fail_index(const InputFile& file, const Item& item, std::int32_t index, std::int32_t count) {
  fail_input(file, item, std::to_string(index) + " is outside 1.." + std::to_string(count));
}

}  // namespace facetor
