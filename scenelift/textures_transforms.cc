// Transforms whose old and new forms differ: rotations turn the other way,
// and general matrices are given column by column.

#include <cstring>

#include "actions.h"
#include "translation.h"

namespace {

// The text of -x from the made text of x (a carried number has it): the sign
// put in front or taken away; zero, whatever its sign, is written 0.
Number negated(const Number& n) {
  Number minus;
  minus.real = -n.real;
  if (n.text[0] == '-') {
    std::memcpy(minus.text, n.text + 1, sizeof n.text - 1);
    minus.length = static_cast<uint8_t>(n.length - 1);
  } else if (n.length == 1 && n.text[0] == '0') {
    minus.text[0] = '0';
    minus.length = 1;
  } else {
    minus.text[0] = '-';
    std::memcpy(minus.text + 1, n.text, sizeof n.text - 1);
    minus.length = static_cast<uint8_t>(n.length + 1);
  }
  return minus;
}

// The old syntax gives the 3x3 matrix row by row, the current one column by column.
void put_columns(OutputSink& sink, const Matrix3& m) {
  static constexpr int kColumnOrder[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};
  for (int position : kColumnOrder) put_number(sink, m[position]);
}

}  // namespace

void write_rotation_angle(Translation& t, const Number& angle) {
  put_number(t.sink, negated(angle));
  put_newline(t.sink);
}

void write_matrix(Translation& t, const Matrix3& m) {
  put_columns(t.sink, m);
  put_newline(t.sink);
}

// The translation follows the matrix unchanged.
void write_matrix(Translation& t, const Matrix3& m, const Triple& translation) {
  put_columns(t.sink, m);
  put_vector(t.sink, translation);
  put_newline(t.sink);
}
