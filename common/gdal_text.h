// GDAL words many messages as "FILE: ..." or "FILE, band 1: ...". A program
// that puts the file name before the reason itself drops the repetition.
// Plain text work: it needs no GDAL header, though only the GDAL programs
// include it.
#pragma once

#include <string>

namespace gdal_text {

// `message` without a leading "FILE: " or "FILE, " that only repeats the
// file name; a message that is nothing but the name stays whole.
inline std::string without_file_name(const std::string& file, std::string message) {
  for (const std::string& repeated_name : {file + ": ", file + ", "}) {
    if (message.size() > repeated_name.size() &&
        message.compare(0, repeated_name.size(), repeated_name) == 0) {
      message.erase(0, repeated_name.size());
      break;
    }
  }
  return message;
}

}  // namespace gdal_text
