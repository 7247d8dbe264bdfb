// Primitives whose old and new forms differ in more than layout.

#include "actions.h"
#include "translation.h"

// Each radius moves in front of its end point.
void write_cone(Translation& t, const Triple& base, const Triple& apex, const Number& base_radius,
                const Number& apex_radius) {
  put_number(t.sink, base_radius);
  put_vector(t.sink, base);
  put_number(t.sink, apex_radius);
  put_vector(t.sink, apex);
  put_newline(t.sink);
}

// The radius moves in front of the end points, and two discs close the ends
// unless ENDCAPS is undefined. Each disc's normal points away from the
// cylinder and is as long as the axis.
void write_cylinder(Translation& t, const char* surface, const Triple& bottom, const Triple& top,
                    const Number& radius) {
  OutputSink& sink = t.sink;
  put_word(sink, surface);
  put_number(sink, radius);
  put_vector(sink, bottom);
  put_vector(sink, top);
  put_newline(sink);
  put_text(sink, "#ifdef ENDCAPS\n");
  Vector axis = {bottom.x.real - top.x.real, bottom.y.real - top.y.real,
                 bottom.z.real - top.z.real};
  put_text(sink, "disc ");
  put_word(sink, surface);
  put_number(sink, radius);
  put_vector(sink, bottom);
  put_vector(sink, axis);
  put_text(sink, "\ndisc ");
  put_word(sink, surface);
  axis = {axis.x * -1.0, axis.y * -1.0, axis.z * -1.0};
  put_number(sink, radius);
  put_vector(sink, top);
  put_vector(sink, axis);
  put_text(sink, "\n#endif\n");
}

// A centre and half-extents become two opposite corners.
void write_box(Translation& t, const Triple& centre, const Triple& half_extents) {
  Vector c = {centre.x.real, centre.y.real, centre.z.real};
  Vector h = {half_extents.x.real, half_extents.y.real, half_extents.z.real};
  put_vector(t.sink, Vector{c.x - h.x, c.y - h.y, c.z - h.z});
  put_vector(t.sink, Vector{c.x + h.x, c.y + h.y, c.z + h.z});
  put_newline(t.sink);
}

void write_plane(Translation& t, const Triple& point, const Triple& normal) {
  put_vector(t.sink, normal);
  put_vector(t.sink, point);
  put_newline(t.sink);
}

// Superquadrics have no current form: the statement survives as a comment.
void close_superq(Translation& t) {
  put_text(t.sink, "*/");
  put_newline(t.sink);
}
