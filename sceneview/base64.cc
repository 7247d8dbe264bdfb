/*
 * Appends padded base64 text to a string: the string is grown once to the length base64_length
 * gives, then each whole three-byte group becomes four digits.
 */
#include "base64.h"

void append_base64(std::string& out, const unsigned char* bytes, std::size_t size) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t start = out.size();
  out.resize(start + base64_length(size));
  char* to = out.data() + start;
  std::size_t k = 0;
  for (; k + 3 <= size; k += 3) {
    unsigned v = unsigned{bytes[k]} << 16 | unsigned{bytes[k + 1]} << 8 | bytes[k + 2];
    *to++ = digits[v >> 18];
    *to++ = digits[(v >> 12) & 63];
    *to++ = digits[(v >> 6) & 63];
    *to++ = digits[v & 63];
  }
  if (k < size) {
    // One byte left gives two digits and "=="; two bytes left give three digits and one "=".
    unsigned v = unsigned{bytes[k]} << 16 | (k + 1 < size ? unsigned{bytes[k + 1]} << 8 : 0);
    *to++ = digits[v >> 18];
    *to++ = digits[(v >> 12) & 63];
    *to++ = k + 1 < size ? digits[(v >> 6) & 63] : '=';
    *to++ = '=';
  }
}
