// Lights, surfaces and atmosphere.

#include "actions.h"
#include "translation.h"

namespace {

bool is_zero(const double v[3]) { return v[0] == 0 && v[1] == 0 && v[2] == 0; }

void put_property(OutputSink& sink, const char* label, const double v[3]) {
  put_text(sink, label);
  put_char(sink, ' ');
  put_vector(sink, v);
  put_newline(sink);
}

void put_property(OutputSink& sink, const char* label, double x) {
  put_text(sink, label);
  put_char(sink, ' ');
  put_number(sink, x);
  put_newline(sink);
}

}  // namespace

// The old extended light names its size last; the new one first.
void write_extended_light(Translation& t, const double position[3], double size) {
  put_number(t.sink, size);
  put_vector(t.sink, position);
  put_newline(t.sink);
}

// values: ambient, diffuse and specular triples, then specpow, reflect,
// transp, index and, in the long form, translu and its exponent. A zero
// property is left out, and with it the value that only goes with it.
void write_surface(Translation& t, const SemanticValue* values, int numbers) {
  OutputSink& sink = t.sink;
  const double* ambient = values[0].vector;
  const double* diffuse = values[1].vector;
  const double* specular = values[2].vector;
  double specpow = values[3].real, reflect = values[4].real;
  double transp = values[5].real, index = values[6].real;
  if (!is_zero(ambient)) put_property(sink, "\tambient", ambient);
  if (!is_zero(diffuse)) put_property(sink, "\tdiffuse", diffuse);
  if (!is_zero(specular)) {
    put_property(sink, "\tspecular", specular);
    if (specpow != 0) put_property(sink, "\tspecpow", specpow);
  }
  if (reflect != 0) put_property(sink, "\treflect", reflect);
  if (transp != 0) {
    put_text(sink, "\ttransp ");
    put_number(sink, transp);
    put_property(sink, "index", index);
  }
  if (numbers == 6 && values[7].real != 0) {
    put_text(sink, "\ttranslu ");
    put_number(sink, values[7].real);
    put_property(sink, "1 1 1", values[8].real);
  }
}

// The density comes last, once for each colour channel.
void write_fog(Translation& t, double density, const double color[3]) {
  put_vector(t.sink, color);
  put_number(t.sink, density);
  put_number(t.sink, density);
  put_number(t.sink, density);
  put_newline(t.sink);
}
