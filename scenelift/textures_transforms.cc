// Transforms whose old and new forms differ: rotations turn the other way,
// and general matrices are given column by column.

#include "actions.h"
#include "translation.h"

void write_rotation_angle(Translation& t, double angle) {
  put_number(t.sink, -angle);
  put_newline(t.sink);
}

namespace {

// The old syntax gives the 3x3 matrix row by row, the current one column by column.
void put_columns(OutputSink& sink, const Matrix3& m) {
  static constexpr int kColumnOrder[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};
  for (int position : kColumnOrder) put_number(sink, m[position]);
}

}  // namespace

void write_matrix(Translation& t, const Matrix3& m) {
  put_columns(t.sink, m);
  put_newline(t.sink);
}

// The translation follows the matrix unchanged.
void write_matrix(Translation& t, const Matrix3& m, Triple translation) {
  put_columns(t.sink, m);
  put_vector(t.sink, translation);
  put_newline(t.sink);
}
