// Primitives, their transforms and texture clauses, definitions and
// instances.
#include <cmath>

#include "reader.h"
#include "shapes.h"

namespace {

// The argument pattern of each texture kind: n a number, N a name, o a
// name that may be left out.
const char* texture_pattern(const std::string& kind) {
  // read_textures reads these letters in order. For example, "fbm" takes six numbers and then a
  // name only if a non-keyword word follows.
  if (kind == "checker") return "N";
  if (kind == "blotch") return "nN";
  if (kind == "bump" || kind == "gloss") return "n";
  if (kind == "marble") return "o";
  if (kind == "fbm") return "nnnnnno";
  if (kind == "fbmbump") return "nnnnn";
  if (kind == "wood") return "";
  return nullptr;
}

// %g keeps six significant digits, so 0.25 gives "0.25" and 1234567 gives "1.23457e+06". The text
// only goes into the panel's texture list.
std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Reads a primitive's arguments, transforms and texture clauses. It then adds the primitive's
// triangles to the current group's batch for its surface name and records their source place with
// note_run. Planes are only queued.
void read_primitive(Reader& r, const std::string& kind, SourceRef where) {
  std::string surface = r.name(kind.c_str());
  const char* what = kind.c_str();
  std::vector<Vec3> points;
  points.reserve(8);
  double values[18];
  std::string file;
  if (kind == "sphere") {
    values[0] = r.number(what);
    points.push_back(r.vector(what));
  } else if (kind == "triangle") {
    // Nine numbers are three vertices. Eighteen alternate vertex and normal, so points 0, 2 and 4
    // are the vertices and 1, 3 and 5 are their normals.
    int count = r.numbers_up_to(18, values);
    if (count != 9 && count != 18) r.fail("triangle: 9 or 18 numbers expected");
    for (int k = 0; k < count; k += 3) points.push_back({values[k], values[k + 1], values[k + 2]});
  } else if (kind == "poly") {
    while (r.scan.peek().kind == TokenKind::number) points.push_back(r.vector(what));
  } else if (kind == "cone") {
    values[0] = r.number(what);
    points.push_back(r.vector(what));
    values[1] = r.number(what);
    points.push_back(r.vector(what));
  } else if (kind == "cylinder" || kind == "disc") {
    values[0] = r.number(what);
    points.push_back(r.vector(what));
    points.push_back(r.vector(what));
  } else if (kind == "box" || kind == "plane") {
    points.push_back(r.vector(what));
    points.push_back(r.vector(what));
  } else {
    file = r.name(what);  // heightfield
  }
  Mat4 m = read_transforms(r);
  // The clauses are only listed in the panel under this primitive; the triangles added below do
  // not depend on them.
  if (r.next_is_word("texture")) read_textures(r, kind + " of surface " + surface, where);
  ++r.scene.primitive_counts[kind];

  Group& group = r.group();
  // A plane has no finite size, so it is queued with its point and normal and adds neither
  // triangles nor a run.
  if (kind == "plane") {
    group.planes.push_back({surface, points[0], points[1], m, where});
    return;
  }
  Batch& batch = group.batches[surface];
  // The triangle count before this statement's triangles are added, so note_run can mark where
  // they begin in the batch.
  std::uint64_t first = batch.triangles();
  if (kind == "sphere") {
    add_sphere(batch, m, values[0], points[0]);
  } else if (kind == "triangle" && points.size() == 3) {
    add_triangle(batch, m, points[0], points[1], points[2], nullptr);
  } else if (kind == "triangle") {
    Vec3 normals[3] = {points[1], points[3], points[5]};
    add_triangle(batch, m, points[0], points[2], points[4], normals);
  } else if (kind == "poly") {
    if (points.size() < 3) {
      r.scene.not_shown.push_back({where, "poly with fewer than three vertices"});
    }
    add_polygon(batch, m, points);
  } else if (kind == "cone") {
    add_cone(batch, m, values[0], points[0], values[1], points[1]);
  } else if (kind == "cylinder") {
    // A cylinder is drawn as a cone whose two radii are both values[0].
    add_cone(batch, m, values[0], points[0], values[0], points[1]);
  } else if (kind == "disc") {
    add_disc(batch, m, values[0], points[0], points[1]);
  } else if (kind == "box") {
    add_box(batch, m, points[0], points[1]);
  } else {
    // A leading '/' keeps the name as a path of its own. Any other name is joined to folder as it
    // stands, with no separator added.
    std::string path = file[0] == '/' ? file : r.folder + file;
    std::string problem;
    if (!build_heightfield(batch, m, path, problem)) {
      r.scene.not_shown.push_back({where, "heightfield " + file + ": " + problem +
                                              " (drawn as the outline of its square)"});
      // Draws the unit square the grid would cover, moved by m. Each of its four edges adds two
      // points, which is six floats, to the group's outline.
      Vec3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
      for (int k = 0; k < 4; ++k) {
        for (Vec3 p : {corners[k], corners[(k + 1) % 4]}) {
          Vec3 w = apply_point(m, p);
          group.outline.insert(
              group.outline.end(),
              {static_cast<float>(w.x), static_cast<float>(w.y), static_cast<float>(w.z)});
        }
      }
    }
  }
  note_run(batch, first, where);
}

// Opens a definition: the statements that follow go into a new group until its 'end'. A repeated
// name is noted as not shown, and group_by_name then points at the newer group.
void read_definition(Reader& r, SourceRef where) {
  std::string name = r.name("name");
  std::string kind = r.name("name");
  // The grid's three numbers are read and dropped.
  if (kind == "grid") {
    r.vector("grid");
  } else if (kind != "list") {
    r.fail("name " + name + ": 'list' or 'grid' expected, not '" + kind + "'");
  }
  Scene& scene = r.scene;
  if (scene.group_by_name.count(name) != 0) {
    scene.not_shown.push_back(
        {where, "an earlier definition of " + name + " (this later one is drawn)"});
  }
  scene.groups.emplace_back();
  scene.groups.back().name = name;
  scene.groups.back().where = where;
  scene.group_by_name[name] = scene.groups.size() - 1;
  // Pushed on the stack of open groups, so definitions may nest and each 'end' closes the
  // innermost.
  r.open_groups.push_back(scene.groups.size() - 1);
  ++scene.definitions;
}

void read_instance(Reader& r, SourceRef where) {
  Instance instance;
  instance.name = r.name("object");
  instance.where = where;
  // The instance keeps its transforms as one matrix. Texture clauses after them are only listed
  // for the panel.
  instance.matrix = read_transforms(r);
  read_textures(r, "object " + instance.name, where);
  r.group().instances.push_back(std::move(instance));
  ++r.scene.instances;
}

}  // namespace

// Folds the transforms in as they come, each new step multiplied on the left of the product so
// far. The first token that is not a transform word ends the loop and stays unread.
Mat4 read_transforms(Reader& r) {
  Mat4 m;
  for (;;) {
    const Token& token = r.scan.peek();
    if (token.kind != TokenKind::word) return m;
    const std::string& word = token.text;
    Mat4 step;
    if (word == "translate") {
      r.scan.take();
      step = translation(r.vector("translate"));
    } else if (word == "scale") {
      r.scan.take();
      step = scaling(r.vector("scale"));
    } else if (word == "rotate") {
      r.scan.take();
      Vec3 axis = r.vector("rotate");
      step = rotation(axis, r.number("rotate"));
    } else if (word == "transform") {
      r.scan.take();
      double v[12];
      int count = r.numbers_up_to(12, v);
      // Nine numbers give only the 3x3 part. Twelve also give a translation.
      if (count != 9 && count != 12) r.fail("transform: 9 or 12 numbers expected");
      // The matrix column by column, then the translation.
      for (int c = 0; c < 3; ++c) {
        // The c-th group of three input numbers becomes column c, stored in m[c*4] to m[c*4+2].
        // The translation goes to m[12] to m[14].
        for (int row = 0; row < 3; ++row) step.m[c * 4 + row] = v[c * 3 + row];
      }
      if (count == 12) step.m[12] = v[9], step.m[13] = v[10], step.m[14] = v[11];
    } else {
      return m;
    }
    m = step * m;
  }
}

void read_textures(Reader& r, const std::string& on, SourceRef where) {
  while (r.next_is_word("texture")) {
    r.scan.take();
    std::string kind = r.name("texture");
    const char* pattern = texture_pattern(kind);
    if (pattern == nullptr) r.fail("texture: unknown kind '" + kind + "'");
    std::string text = kind;
    for (const char* p = pattern; *p != '\0'; ++p) {
      const Token& token = r.scan.peek();
      if (*p == 'n') {
        text += ' ';
        text += number_text(r.number(kind.c_str()));
      } else if (*p == 'N' || (token.kind == TokenKind::word && !is_keyword(token.text))) {
        text += ' ';
        text += r.name(kind.c_str());
      }
    }
    // These transforms are read and discarded.
    read_transforms(r);  // they move the pattern, not the object
    r.scene.textures.push_back({text, on, where});
  }
}

bool read_object_statement(Reader& r, const std::string& word) {
  SourceRef where = r.scan.where();
  if (word == "sphere" || word == "triangle" || word == "poly" || word == "cone" ||
      word == "cylinder" || word == "disc" || word == "box" || word == "plane" ||
      word == "heightfield") {
    read_primitive(r, word, where);
  } else if (word == "name") {
    read_definition(r, where);
  } else if (word == "end") {
    // Entry 0 is the top level, so fewer than two entries means no definition is open.
    if (r.open_groups.size() < 2) r.fail("'end' without a definition");
    std::string name = r.group().name;
    r.open_groups.pop_back();
    // Texture clauses after 'end' are listed under the definition's name.
    read_textures(r, "object " + name, where);
  } else if (word == "object") {
    read_instance(r, where);
  } else {
    return false;
  }
  return true;
}
