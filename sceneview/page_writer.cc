/*
 * Writes the viewer page as one HTML document. It holds the style, a script that gathers page
 * errors, the panel of counts and notes, the scene data, then the 3D library, its orbit controls
 * and the page script. The scene data is written as base64 binary arrays, each in a script element
 * with an id "bN", followed by one JSON element that names those ids. All text goes through
 * PageOut, which gathers it in blocks of about 1 MiB and throws PageWriteFailure when a write
 * comes up short.
 */
#include "page_writer.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "base64.h"
#include "finish.h"
#include "page_assets.h"

namespace {

// Text is gathered in a block this large before it is written.
constexpr std::size_t kBlockBytes = 1 << 20;

// Buffers page text and numbers the binary blobs. One PageOut serves a whole page, so blob ids
// stay unique within it.
struct PageOut {
  std::FILE* out;
  std::string block;
  int blob_count = 0;

  void put(std::string_view text) {
    block.append(text);
    // A block may end up larger than kBlockBytes; it is written whole once it reaches that size.
    if (block.size() >= kBlockBytes) flush();
  }
  void flush() {
    if (!block.empty() && std::fwrite(block.data(), 1, block.size(), out) != block.size()) {
      // If errno was not set by the short write, EIO is reported instead.
      throw PageWriteFailure{errno != 0 ? errno : EIO};
    }
    block.clear();
  }
  // A binary array as a script element of its own; returns its id.
  std::string blob(const void* data, std::size_t bytes) {
    // Ids run b0, b1, ... in the order in which blobs are written.
    std::string id = "b";
    id += std::to_string(blob_count++);
    put("<script type=\"text/plain\" id=\"" + id + "\">");
    const auto* at = static_cast<const unsigned char*>(data);
    // Each piece is a multiple of three bytes, so padding can appear only after the last piece and
    // the joined text is one valid base64 string. A piece of 196608 bytes becomes 262144
    // characters.
    constexpr std::size_t kPiece = 3 * 65536;  // whole groups of three bytes
    for (std::size_t done = 0; done < bytes; done += kPiece) {
      append_base64(block, at + done, std::min(kPiece, bytes - done));
      if (block.size() >= kBlockBytes) flush();
    }
    put("</script>\n");
    return id;
  }
};

// Escapes the four characters that could end text or a quoted attribute; all other bytes pass
// through unchanged.
std::string html_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A JSON string; "<" is escaped so that no text can close the script element.
std::string json_text(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || c == '<') {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string json_number(double value) {
  // JSON has no infinity or NaN, so non-finite values are written as 0. %.9g writes 0.1 as "0.1"
  // and 1e21 as "1e+21".
  if (!std::isfinite(value)) return "0";
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

std::string json_vector(Vec3 v) {
  std::string text = "[";
  text += json_number(v.x);
  text += ',';
  text += json_number(v.y);
  text += ',';
  text += json_number(v.z);
  return text + "]";
}

std::string place(const Scene& scene, SourceRef where) {
  return html_text(scene.file_names[where.file]) + ", line " + std::to_string(where.line);
}

// The vertical field of view and the aspect ratio the view asks for.
void view_angles(const Camera& camera, double& vertical, double& aspect) {
  double rad = 3.14159265358979323846 / 180;
  // The aspect comes from width over height when both are positive, otherwise from the ratio of
  // the half-angle tangents, otherwise it stays 1. For example, fov_h 90 with a 200 by 100 view
  // gives aspect 2 and a vertical angle of 2·atan(1/2), about 53.13 degrees.
  aspect = 1;
  if (camera.width > 0 && camera.height > 0) {
    aspect = camera.width / camera.height;
  } else if (camera.fov_v > 0) {
    aspect = std::tan(camera.fov_h * rad / 2) / std::tan(camera.fov_v * rad / 2);
  }
  vertical = camera.fov_v > 0 ? camera.fov_v
                              : 2 * std::atan(std::tan(camera.fov_h * rad / 2) / aspect) / rad;
}

// A scene that does not say where the camera stands is seen whole: from
// the front, left and above, far enough for its bounding sphere to fit.
Camera framed(Camera camera, Vec3 centre, double radius, double vertical, double aspect) {
  if (!camera.has_look) camera.look = centre;
  if (!camera.has_eye && radius > 0) {
    double rad = 3.14159265358979323846 / 180;
    // The narrower of the vertical and horizontal angles sets the distance. At 60 degrees the
    // distance is 1.1·r/sin 30°, which is 2.2 times the radius. With radius 0 an eye left unset is
    // not moved.
    double narrowest =
        std::fmin(vertical, 2 * std::atan(std::tan(vertical * rad / 2) * aspect) / rad);
    double distance = 1.1 * radius / std::sin(narrowest * rad / 2);
    camera.eye = camera.look + normalized(Vec3{-1, -2, 1.2}) * distance;
  }
  return camera;
}

const char* light_kind(LightKind kind) {
  switch (kind) {
    case LightKind::point: return "point";
    case LightKind::directional: return "directional";
    case LightKind::extended: return "extended";
    case LightKind::spot: return "spot";
  }
  // Reached only for a value outside the four named kinds.
  return "point";
}

// Triangles as the page holds them (a definition's once), and as it draws
// them (a definition's at every placement; one never placed not at all).
std::uint64_t triangle_count(const Scene& scene, bool drawn) {
  std::uint64_t total = 0;
  for (std::size_t g = 0; g < scene.groups.size(); ++g) {
    const Group& group = scene.groups[g];
    // For example, a definition of 100 triangles placed 3 times counts 100 held and 300 drawn. The
    // top group always counts once.
    std::uint64_t times = !drawn || g == 0 ? 1 : group.placed_by.size();
    for (const auto& [name, batch] : group.batches) total += batch.triangles() * times;
  }
  return total;
}

void write_panel(PageOut& page, const Scene& scene) {
  page.put(
      "<div id=\"panel\"><div id=\"buttons\"><button id=\"home\" title=\"Home key\">"
      "scene camera</button><button id=\"wire\">wireframe</button><button id=\"axes\">"
      "axes and grid</button><button id=\"fold\">panel</button></div>\n<div id=\"info\">"
      "<p id=\"picked\">Click an object to name its surface and line.</p>\n");
  if (scene.lights.empty()) {
    page.put(
        "<p id=\"no-light\">The scene has no light: the page lights it from the camera.</p>\n");
  }
  page.put("<h3>Counts</h3><table id=\"counts\">\n");
  std::string lines = count_lines(scene);
  // Each count line is "name value". It is split at its last space, so "triangles drawn 300" gives
  // the name "triangles drawn" and the value 300.
  for (std::size_t at = 0; at < lines.size();) {
    std::size_t end = lines.find('\n', at);
    std::string line = lines.substr(at, end - at);
    std::size_t blank = line.rfind(' ');
    page.put("<tr><td>" + html_text(line.substr(0, blank)) + "</td><td class=\"n\">" +
             line.substr(blank + 1) + "</td></tr>\n");
    at = end + 1;
  }
  page.put("</table>\n<h3>Not shown (" + std::to_string(scene.not_shown.size()) +
           ")</h3><ul id=\"not-shown\">\n");
  // At most 500 notes are listed; for the rest only their number is given.
  constexpr std::size_t kMostListed = 500;
  for (std::size_t k = 0; k < scene.not_shown.size() && k < kMostListed; ++k) {
    const Note& note = scene.not_shown[k];
    page.put("<li>" + html_text(note.text) + " <span class=\"at\">" + place(scene, note.where) +
             "</span></li>\n");
  }
  if (scene.not_shown.size() > kMostListed) {
    page.put("<li>and " + std::to_string(scene.not_shown.size() - kMostListed) + " more</li>\n");
  }
  page.put("</ul>\n<h3>Textures (" + std::to_string(scene.textures.size()) +
           "; a checker drawn as one, the rest in the surface colour)</h3><ul id=\"textures\">\n");
  for (std::size_t k = 0; k < scene.textures.size() && k < kMostListed; ++k) {
    const TextureUse& use = scene.textures[k];
    page.put("<li>" + html_text(use.text) + " on " + html_text(use.on) + " <span class=\"at\">" +
             place(scene, use.where) + "</span></li>\n");
  }
  page.put("</ul></div></div>\n");
}

void write_data(PageOut& page, const Scene& scene) {
  // The binary arrays first, each its own element; the JSON names them.
  std::string meshes;
  std::vector<std::string> material_names;
  // Materials are numbered by first use, so batches that share a key share one material entry.
  auto material_of = [&](const std::string& name) {
    for (std::size_t k = 0; k < material_names.size(); ++k) {
      if (material_names[k] == name) return k;
    }
    material_names.push_back(name);
    return material_names.size() - 1;
  };
  for (const Group& group : scene.groups) {
    bool top = &group == &scene.groups[0];
    // Skipping unplaced definitions here matches triangle_count, which draws none of their
    // triangles.
    if (!top && group.placed_by.empty()) continue;  // a definition never placed
    std::string placements, placed_by;
    if (!top) {
      // The matrices are copied into floats, 16 per placement, in the order in which place
      // recorded them.
      std::vector<float> matrices(group.placements.begin(), group.placements.end());
      placements = page.blob(matrices.data(), matrices.size() * sizeof(float));
      std::vector<std::uint32_t> refs;
      // Each placement's source becomes two 32-bit words: file index, then line.
      for (SourceRef ref : group.placed_by) refs.insert(refs.end(), {ref.file, ref.line});
      placed_by = page.blob(refs.data(), refs.size() * sizeof(std::uint32_t));
    }
    for (const auto& [key, batch] : group.batches) {
      if (batch.positions.empty()) continue;
      // A definition's checker covers what has none of its own.
      std::string name = key;
      // A batch key without a checker takes the group's checker, which makes a different key and
      // therefore a different material from the same surface without one.
      if (checker_of_key(key).size <= 0 && group.checker.size > 0) {
        name = batch_key(key, group.checker);
      }
      std::string positions =
          page.blob(batch.positions.data(), batch.positions.size() * sizeof(float));
      std::string normals =
          batch.has_normals ? page.blob(batch.normals.data(), batch.normals.size() * sizeof(float))
                            : std::string();
      std::string runs = page.blob(batch.runs.data(), batch.runs.size() * sizeof(std::uint32_t));
      // Mesh entries are joined with commas between them, never after the last.
      if (!meshes.empty()) meshes += ",\n";
      meshes += "{\"material\":" + std::to_string(material_of(name)) +
                ",\"group\":" + json_text(top ? "" : group.name) + ",\"positions\":\"" + positions +
                "\",\"normals\":" + (normals.empty() ? "null" : "\"" + normals + "\"") +
                ",\"runs\":\"" + runs +
                "\",\"instances\":" + (top ? "null" : "\"" + placements + "\"") +
                ",\"placedBy\":" + (top ? "null" : "\"" + placed_by + "\"") + "}";
    }
  }
  std::string outline;
  // Only the top group's outline is written; finish_scene has already copied the placed outlines
  // of definitions into it.
  if (!scene.groups[0].outline.empty()) {
    outline =
        page.blob(scene.groups[0].outline.data(), scene.groups[0].outline.size() * sizeof(float));
  }

  double vertical = 0, aspect = 1;
  view_angles(scene.camera, vertical, aspect);
  Vec3 centre;
  double radius = 0;
  scene_extent(scene, centre, radius);
  // Framing uses the same extent and angles that go into the JSON, so the saved eye matches the
  // page's view.
  Camera camera = framed(scene.camera, centre, radius, vertical, aspect);
  std::string json = "{\"camera\":{\"eye\":" + json_vector(camera.eye) +
                     ",\"look\":" + json_vector(camera.look) + ",\"up\":" + json_vector(camera.up) +
                     ",\"fov\":" + json_number(vertical) + ",\"aspect\":" + json_number(aspect) +
                     "},\n\"background\":" + json_vector(scene.background) +
                     ",\n\"extent\":{\"centre\":" + json_vector(centre) +
                     ",\"radius\":" + json_number(radius) + "},\n";
  json += "\"fog\":";
  json += scene.atmosphere.fog ? "{\"color\":" + json_vector(scene.atmosphere.color) +
                                     ",\"density\":" + json_number(scene.atmosphere.density) + "}"
                               : std::string("null");
  json += ",\n\"lights\":[";
  for (std::size_t k = 0; k < scene.lights.size(); ++k) {
    const Light& light = scene.lights[k];
    json += std::string(k ? ",\n" : "") + "{\"kind\":\"" + light_kind(light.kind) +
            "\",\"color\":" + json_vector(light.color) +
            ",\"position\":" + json_vector(light.position) +
            ",\"target\":" + json_vector(light.target) + ",\"angle\":" + json_number(light.angle) +
            "}";
  }
  json += "],\n\"materials\":[";
  // The checker's second colour is that surface's diffuse colour, or the same grey as the default
  // surface when it is not defined.
  auto diffuse_of = [&](const std::string& name) {
    auto found = scene.surfaces.find(name);
    return found != scene.surfaces.end() ? found->second.diffuse : Vec3{0.8, 0.8, 0.8};
  };
  for (std::size_t k = 0; k < material_names.size(); ++k) {
    std::string name = surface_of_key(material_names[k]);
    Checker checker = checker_of_key(material_names[k]);
    auto found = scene.surfaces.find(name);
    ViewSurface surface;
    surface.diffuse = {0.8, 0.8, 0.8};  // the default surface: a plain light grey
    // A defined surface replaces all the defaults; an undefined one keeps grey and is marked
    // "defined":false.
    if (found != scene.surfaces.end()) surface = found->second;
    json += std::string(k ? ",\n" : "") + "{\"name\":" + json_text(name) + ",\"checker\":" +
            (checker.size > 0 ? "{\"other\":" + json_vector(diffuse_of(checker.other)) +
                                    ",\"size\":" + json_number(checker.size) + "}"
                              : std::string("null")) +
            ",\"defined\":" + (found != scene.surfaces.end() ? "true" : "false") +
            ",\"ambient\":" + json_vector(surface.ambient) +
            ",\"diffuse\":" + json_vector(surface.diffuse) +
            ",\"specular\":" + json_vector(surface.specular) +
            ",\"specpow\":" + json_number(surface.specpow) +
            ",\"reflect\":" + json_number(surface.reflect) +
            ",\"transp\":" + json_number(surface.transp) + "}";
  }
  json += "],\n\"meshes\":[" + meshes +
          "],\n\"outline\":" + (outline.empty() ? std::string("null") : "\"" + outline + "\"") +
          ",\n\"files\":[";
  for (std::size_t k = 0; k < scene.file_names.size(); ++k) {
    json += k ? "," : "";
    json += json_text(scene.file_names[k]);
  }
  json += "]}";
  page.put("<script type=\"application/json\" id=\"scene\">");
  page.put(json);
  page.put("</script>\n");
}

}  // namespace

std::string count_lines(const Scene& scene) {
  std::string lines;
  // Kinds are listed in this fixed order, and a kind with no count is left out.
  for (const char* kind : {"sphere", "triangle", "poly", "cone", "cylinder", "disc", "box", "plane",
                           "heightfield", "superq"}) {
    auto found = scene.primitive_counts.find(kind);
    if (found != scene.primitive_counts.end()) {
      lines += std::string(kind) + " " + std::to_string(found->second) + "\n";
    }
  }
  lines += "triangles " + std::to_string(triangle_count(scene, false)) + "\n";
  lines += "triangles drawn " + std::to_string(triangle_count(scene, true)) + "\n";
  lines += "surfaces " + std::to_string(scene.surface_statements) + "\n";
  lines += "lights " + std::to_string(scene.lights.size()) + "\n";
  lines += "definitions " + std::to_string(scene.definitions) + "\n";
  lines += "instances " + std::to_string(scene.instances) + "\n";
  return lines;
}

void write_page(const Scene& scene, const std::string& title, std::FILE* out) {
  PageOut page{out, {}};
  // The room covers one full block plus one base64 piece of 4·65536 characters, so blob writing
  // can stay within the reserve without growing the block.
  page.block.reserve(kBlockBytes + 4 * 65536 + 64);
  page.put("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>" +
           html_text(title) + " (sceneview)</title>\n<style>");
  page.put(kPageCss);
  page.put("</style></head>\n<body>\n<div id=\"view\"></div>\n<pre id=\"errors\"></pre>\n");
  // Problems are gathered from the start, also those of the library itself.
  page.put(
      "<script>window.pageProblems = [];\n"
      "window.addEventListener(\"error\", function (e) { pageProblems.push(String(e.message)); "
      "});\n"
      "(function () { var original = console.error; console.error = function () {\n"
      "  pageProblems.push(Array.prototype.join.call(arguments, \" \"));\n"
      "  return original.apply(console, arguments); }; })();</script>\n");
  // The panel comes before the data elements, and both come before the library and page scripts in
  // the document.
  write_panel(page, scene);
  write_data(page, scene);
  page.put("<script>");
  page.put(kThreeJs);
  page.put("</script>\n<script>");
  page.put(kOrbitControlsJs);
  page.put("</script>\n<script>");
  page.put(kPageJs);
  page.put("</script>\n</body></html>\n");
  // put writes only full blocks, so this final flush sends the remainder; a failure here throws as
  // well.
  page.flush();
}
