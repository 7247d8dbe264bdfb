// Lights, surfaces and atmosphere.

#include "actions.h"
#include "translation.h"

namespace {

bool is_zero(const Number& n) { return n.real == 0; }
bool is_zero(const Triple& v) { return is_zero(v.x) && is_zero(v.y) && is_zero(v.z); }

void put_property(OutputSink& sink, const char* label, const Triple& v) {
  put_text(sink, label);
  put_char(sink, ' ');
  put_vector(sink, v);
  put_newline(sink);
}

void put_property(OutputSink& sink, const char* label, const Number& x) {
  put_text(sink, label);
  put_char(sink, ' ');
  put_number(sink, x);
  put_newline(sink);
}

}  // namespace

// The old extended light names its size last; the new one first.
void write_extended_light(Translation& t, const Triple& position, const Number& size) {
  put_number(t.sink, size);
  put_vector(t.sink, position);
  put_newline(t.sink);
}

// A zero property is left out, and with it the value that only goes with it.
void write_surface(Translation& t, const Surface& surface) {
  OutputSink& sink = t.sink;
  if (!is_zero(surface.ambient)) put_property(sink, "\tambient", surface.ambient);
  if (!is_zero(surface.diffuse)) put_property(sink, "\tdiffuse", surface.diffuse);
  if (!is_zero(surface.specular)) {
    put_property(sink, "\tspecular", surface.specular);
    if (!is_zero(surface.specpow)) put_property(sink, "\tspecpow", surface.specpow);
  }
  if (!is_zero(surface.reflect)) put_property(sink, "\treflect", surface.reflect);
  if (!is_zero(surface.transp)) {
    put_text(sink, "\ttransp ");
    put_number(sink, surface.transp);
    put_property(sink, "index", surface.index);
  }
  if (!is_zero(surface.translu)) {
    put_text(sink, "\ttranslu ");
    put_number(sink, surface.translu);
    put_property(sink, "1 1 1", surface.translu_exponent);
  }
}

// The density comes last, once for each colour channel.
void write_fog(Translation& t, const Number& density, const Triple& color) {
  put_vector(t.sink, color);
  put_number(t.sink, density);
  put_number(t.sink, density);
  put_number(t.sink, density);
  put_newline(t.sink);
}
