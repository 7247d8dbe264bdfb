// Transforms whose old and new forms differ: rotations turn the other way,
// and general matrices are given column by column.

#include "actions.h"
#include "translation.h"

void write_rotation_angle(Translation& t, double angle) {
  put_number(t.sink, -angle);
  put_newline(t.sink);
}

// values: m1..m9 row by row, then in the long form a translation m10..m12.
void write_matrix(Translation& t, const SemanticValue* values, int count) {
  static constexpr int kColumnOrder[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};
  for (int position : kColumnOrder) put_number(t.sink, values[position].real);
  for (int position = 9; position < count; ++position) put_number(t.sink, values[position].real);
  put_newline(t.sink);
}
