// The view, rendering options, lights, surfaces and the atmosphere.
#include <map>

#include "reader.h"

namespace {

// Rendering options with their number of numbers: read, listed as not shown.
const std::map<std::string, int>& rendering_options() {
  // Each count is how many numbers follow the option; they are read only to step past them. For
  // example, "contrast" takes three.
  static const std::map<std::string, int> options = {
      {"samples", 1},  {"contrast", 3},  {"cutoff", 1},  {"jittered", 0},
      {"aperture", 1}, {"focaldist", 1}, {"maxdepth", 1}};
  return options;
}

void not_shown(Reader& r, SourceRef where, const std::string& text) {
  r.scene.not_shown.push_back({where, text});
}

// Reads one grey level or three colour levels, then the light's kind and its points.
void read_light(Reader& r, SourceRef where) {
  Light light;
  light.where = where;
  double level[3];
  int count = r.numbers_up_to(3, level);
  // One number sets all three channels alike. Zero numbers, or two, fail.
  if (count == 1) {
    light.color = {level[0], level[0], level[0]};
  } else if (count == 3) {
    light.color = {level[0], level[1], level[2]};
  } else {
    r.fail("light: one number or three expected");
  }
  std::string kind = r.name("light");
  if (kind == "point" || kind == "directional") {
    light.kind = kind == "point" ? LightKind::point : LightKind::directional;
    light.position = r.vector(kind.c_str());
  } else if (kind == "extended") {
    light.kind = LightKind::extended;
    // The size is read and dropped.
    r.number("extended");  // its size: drawn as a point light
    light.position = r.vector("extended");
  } else if (kind == "spot") {
    light.kind = LightKind::spot;
    light.position = r.vector("spot");
    light.target = r.vector("spot");
    double rest[4];
    // Up to four more numbers may follow, and only the first is kept, as the angle. With none, the
    // default of 30 stays.
    if (r.numbers_up_to(4, rest) > 0) light.angle = rest[0];
  } else {
    r.fail("light: 'point', 'directional', 'extended' or 'spot' expected, not '" + kind + "'");
  }
  r.scene.lights.push_back(light);
}

// Reads property words until a token that is not one, which is left for the next statement. A
// later surface of the same name replaces the earlier one in scene.surfaces.
void read_surface(Reader& r, SourceRef where) {
  std::string name = r.name("surface");
  ViewSurface surface;
  surface.where = where;
  for (;;) {
    const Token& token = r.scan.peek();
    if (token.kind != TokenKind::word) break;
    const std::string& word = token.text;
    if (word == "ambient" || word == "diffuse" || word == "specular") {
      std::string property = r.scan.take().text;
      // The conditional chooses which member is assigned, so one assignment serves all three
      // colour properties.
      Vec3 value = r.vector(property.c_str());
      (property == "ambient"   ? surface.ambient
       : property == "diffuse" ? surface.diffuse
                               : surface.specular) = value;
    } else if (word == "specpow" || word == "reflect" || word == "transp" || word == "index") {
      std::string property = r.scan.take().text;
      double value = r.number(property.c_str());
      (property == "specpow"   ? surface.specpow
       : property == "reflect" ? surface.reflect
       : property == "transp"  ? surface.transp
                               : surface.index) = value;
    } else if (word == "translu") {
      r.scan.take();
      double values[5];
      // Up to five numbers may follow; only the first is kept.
      if (r.numbers_up_to(5, values) < 1) r.fail("translu: a number expected");
      surface.translu = values[0];
    } else {
      break;
    }
  }
  ++r.scene.surface_statements;
  r.scene.surfaces[name] = surface;
  if (surface.translu != 0) {
    not_shown(r, where,
              "translucency of surface " + name + " (drawn opaque where not transparent)");
  }
}

void read_atmosphere(Reader& r, SourceRef where) {
  std::string kind = r.name("atmosphere");
  double values[8];
  int count = r.numbers_up_to(8, values);
  // Fog needs a colour and at least one density. Every number after the colour is averaged, so
  // "fog 0.5 0.5 0.5 0.1 0.3" gives density 0.2.
  if (kind == "fog" && count >= 4) {
    Atmosphere& fog = r.scene.atmosphere;
    fog.fog = true;
    fog.color = {values[0], values[1], values[2]};
    double sum = 0;
    for (int k = 3; k < count; ++k) sum += values[k];
    // count is at least 4 here, so the divisor is at least 1.
    fog.density = sum / (count - 3);
  } else if (kind == "mist" && count == 8) {
    // Mist's eight numbers are read but not kept; the statement is listed as not shown.
    not_shown(r, where, "mist (a fog that thins with height; the page's fog cannot)");
  } else {
    r.fail("atmosphere: 'fog' with four to six numbers or 'mist' with eight expected");
  }
}

}  // namespace

bool read_view_statement(Reader& r, const std::string& word) {
  SourceRef where = r.scan.where();
  Camera& camera = r.scene.camera;
  if (word == "eyep") {
    Vec3 eye = r.vector("eyep");
    // Transforms written after the eye point move it, and only the moved point is stored.
    camera.eye = apply_point(read_transforms(r), eye);
    camera.has_eye = true;
  } else if (word == "lookp") {
    camera.look = r.vector("lookp");
    camera.has_look = true;
  } else if (word == "up") {
    camera.up = r.vector("up");
  } else if (word == "fov") {
    camera.fov_h = r.number("fov");
    double v[1];
    // Without a second number, fov_v stays 0, which Camera treats as not given.
    camera.fov_v = r.numbers_up_to(1, v) == 1 ? v[0] : 0;
  } else if (word == "screen" || word == "resolution") {
    // Both words set the same width and height; a later one replaces an earlier one.
    camera.width = r.number(word.c_str());
    camera.height = r.number(word.c_str());
  } else if (word == "background") {
    r.scene.background = r.vector("background");
  } else if (word == "outfile") {
    r.name("outfile");
    // The file name is read only to step past it.
    not_shown(r, where, "outfile (the renderer's picture file)");
  } else if (auto option = rendering_options().find(word); option != rendering_options().end()) {
    // The option's numbers are read to step past them and are not kept.
    for (int k = 0; k < option->second; ++k) r.number(word.c_str());
    not_shown(r, where, word + " (a rendering option)");
  } else {
    // Not a word of this family: nothing has been taken, so read_scene can offer the word to the
    // others.
    return false;
  }
  return true;
}

bool read_light_or_surface(Reader& r, const std::string& word) {
  SourceRef where = r.scan.where();
  if (word == "light") {
    read_light(r, where);
  } else if (word == "surface") {
    read_surface(r, where);
  } else if (word == "atmosphere") {
    read_atmosphere(r, where);
  } else {
    return false;
  }
  return true;
}
