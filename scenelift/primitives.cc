// Primitives whose old and new forms differ in more than layout.

#include "actions.h"
#include "translation.h"

// Each radius moves in front of its end point.
void write_cone(Translation& t, const double base[3], const double apex[3], double base_radius,
                double apex_radius) {
  put_number(t.sink, base_radius);
  put_vector(t.sink, base);
  put_number(t.sink, apex_radius);
  put_vector(t.sink, apex);
  put_newline(t.sink);
}

// The radius moves in front of the end points, and two discs close the ends
// unless ENDCAPS is undefined. Each disc's normal points away from the
// cylinder and is as long as the axis.
void write_cylinder(Translation& t, const char* surface, const double bottom[3], const double top[3],
                    double radius) {
  OutputSink& sink = t.sink;
  put_word(sink, surface);
  put_number(sink, radius);
  put_vector(sink, bottom);
  put_vector(sink, top);
  put_newline(sink);
  put_text(sink, "#ifdef ENDCAPS\n");
  double axis[3] = {bottom[0] - top[0], bottom[1] - top[1], bottom[2] - top[2]};
  put_text(sink, "disc ");
  put_word(sink, surface);
  put_number(sink, radius);
  put_vector(sink, bottom);
  put_vector(sink, axis);
  put_text(sink, "\ndisc ");
  put_word(sink, surface);
  for (double& component : axis) component *= -1.0;
  put_number(sink, radius);
  put_vector(sink, top);
  put_vector(sink, axis);
  put_text(sink, "\n#endif\n");
}

// values: centre x y z, then the half-extents; written as two corners.
void write_box(Translation& t, const SemanticValue* values) {
  for (int axis = 0; axis < 3; ++axis) put_number(t.sink, values[axis].real - values[axis + 3].real);
  for (int axis = 0; axis < 3; ++axis) put_number(t.sink, values[axis].real + values[axis + 3].real);
  put_newline(t.sink);
}

void write_plane(Translation& t, const double point[3], const double normal[3]) {
  put_vector(t.sink, normal);
  put_vector(t.sink, point);
  put_newline(t.sink);
}

// Superquadrics have no current form: the statement survives as a comment.
void close_superq(Translation& t) {
  put_text(t.sink, "*/");
  put_newline(t.sink);
}
