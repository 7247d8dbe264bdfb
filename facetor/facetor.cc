#include "facetor.h"

#include <memory>
#include <new>

#include "failure.h"
#include "mesh_conversion.h"

namespace facetor {
namespace {

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, CloseFile>;

FileHandle open_input(const std::string& name) {
  return FileHandle(std::fopen(name.c_str(), "rb"));
}

void put_message(std::FILE* err, const std::string& message) {
  std::fwrite(message.data(), 1, message.size(), err);
  std::fflush(err);
}

void convert(MeshConversion& mesh, const MeshFiles& files) {
  load_geometry_tables(mesh);
  if (files.normals != nullptr) {
    mesh.normal_file = make_input_file(files.normals, files.normal_name);
    mesh.have_normals = true;
    load_normal_table(mesh);
  }
  if (files.colours != nullptr) {
    mesh.colour_file = make_input_file(files.colours, files.colour_name);
    mesh.have_colors = true;
    load_colour_tables(mesh);
    write_surfaces(mesh);
  }
  write_polygons(mesh);
  flush_output(mesh.output);
}

}  // namespace

int convert_mesh(const MeshFiles& files, bool reverse_order, std::FILE* out, std::FILE* err) {
  std::unique_ptr<MeshConversion> mesh;
  Failure failure{0, ""};
  try {
    mesh = std::make_unique<MeshConversion>();
    mesh->geometry = make_input_file(files.geometry, files.geometry_name);
    mesh->reverse_order = reverse_order;
    mesh->output = make_output_buffer(out);
    convert(*mesh, files);
    return 0;
  } catch (const Failure& caught) {
    failure = caught;
  } catch (const std::bad_alloc&) {
    failure = Failure{1, "facetor: out of memory\n"};
  }
  // What was written before the failure is kept: hand it to the stream
  // first. If that fails too, the lost output is what gets reported.
  if (mesh && mesh->output.data && !mesh->output.failed) {
    try {
      flush_output(mesh->output);
    } catch (const Failure& write_failure) {
      failure = write_failure;
    }
  }
  put_message(err, failure.message);
  return failure.status;
}

int convert_mesh(std::FILE* geom, std::FILE* vnorm, std::FILE* ipcol, bool reverse_order,
                 std::FILE* out, std::FILE* err) {
  MeshFiles files;
  files.geometry = geom;
  files.normals = vnorm;
  files.colours = ipcol;
  return convert_mesh(files, reverse_order, out, err);
}

int run_facetor(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  if (args.empty() || args.size() > 2) {
    put_message(err, "usage: facetor basename\n");
    return status_usage;
  }
  // With a second argument, whatever it says, the corner order is reversed.
  bool reverse_order = args.size() == 2;
  MeshFiles files;
  files.geometry_name = args[0] + ".geom";
  files.normal_name = args[0] + ".vnorm";
  files.colour_name = args[0] + ".ipcol";
  FileHandle geometry = open_input(files.geometry_name);
  if (!geometry) {
    put_message(err, "Cannot open geometry file " + files.geometry_name + "\n");
    return status_no_geometry;
  }
  // The other two files are optional: when one cannot be opened the mesh
  // simply has no normals or no colours.
  FileHandle normals = open_input(files.normal_name);
  FileHandle colours = open_input(files.colour_name);
  files.geometry = geometry.get();
  files.normals = normals.get();
  files.colours = colours.get();
  return convert_mesh(files, reverse_order, out, err);
}

}  // namespace facetor
