#include "facetor.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fatal.h"
#include "mesh_conversion.h"
#include "run_ending.h"
#include "version.h"

namespace facetor {
namespace {

constexpr const char* kHelpText =
    "usage: facetor basename [reverse]\n"
    "Reads the polygon mesh basename.geom, with the vertex normals of\n"
    "basename.vnorm and the polygon colours of basename.ipcol where those\n"
    "files exist, and writes it as older-syntax scene text (surface, triangle\n"
    "and poly statements) on standard output. Any second word selects\n"
    "reversed mode: corners last to first, normals as stored; without it the\n"
    "corners keep their order and the normals are turned around.\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

constexpr const char* kOutOfMemory = "facetor: out of memory\n";
constexpr const char* kWho = "facetor: ";  // begins a failed write's report

constexpr const char* kVersionText =
    "facetor " SCENE_CONVERTERS_VERSION "\n" SCENE_CONVERTERS_LICENCE_TEXT;

// An input file opened for reading, closed when it goes out of scope.
struct OpenedFile {
  int fd = -1;
  int error = 0;  // errno of a failed open

  explicit OpenedFile(const std::string& name)
      : fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC)), error(fd < 0 ? errno : 0) {}
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
  ~OpenedFile() {
    if (fd >= 0) ::close(fd);
  }
};

using run_ending::put_message;

// A reader that may wait for its writer first hands on the complete
// polygons converted so far, so that the next program in a pipeline has
// them while this one waits.
void flush_before_waiting(MeshConversion& mesh, InputFile& file) {
  file.reader.before_wait = [&mesh] {
    write_pending_polygons(mesh);
    flush_output(mesh.output);
  };
}

void set_polygon_count(MeshConversion& mesh, const InputFile& file, std::int32_t count) {
  mesh.polygon_count = count;  // each header in turn: the last one read governs
  mesh.polygon_count_source = &file;
}

// The normal and colour files loaded on a second thread while the geometry
// file is read. Their results, failures included, are taken in the order
// one thread meets them: nothing of them counts before the geometry file
// has been read in full.
struct SideLoad {
  std::thread thread;
  int loaded = 0;  // files loaded in full: normals, then colours
  std::int32_t normal_polygon_count = 0;
  std::int32_t colour_polygon_count = 0;
  std::exception_ptr failure;  // what stopped the next file
  SideLoad() = default;
  SideLoad(const SideLoad&) = delete;
  SideLoad& operator=(const SideLoad&) = delete;
  ~SideLoad() {
    if (thread.joinable()) thread.join();
  }
};

// Large regular files only: a thread pays off for large tables, and a file
// that may make its reader wait is read where the output can be handed on.
constexpr off_t kSideLoadBytes = 1 << 20;

bool worth_loading_aside(const MeshFiles& files) {
  auto large_file = [](const std::optional<InputSource>& source, bool required) {
    if (!source) return !required;
    struct stat status;
    return source->fd >= 0 && ::fstat(source->fd, &status) == 0 && S_ISREG(status.st_mode) &&
           (!required || status.st_size >= kSideLoadBytes);
  };
  return large_file(files.normals, true) && large_file(files.colours, false);
}

void load_aside(MeshConversion& mesh, const MeshFiles& files, SideLoad& side) {
  try {
    mesh.normal_file = make_input_file(*files.normals, files.normal_name);
    side.normal_polygon_count = load_normal_table(mesh);
    side.loaded = 1;
    if (files.colours) {
      mesh.colour_file = make_input_file(*files.colours, files.colour_name);
      side.colour_polygon_count = load_colour_tables(mesh);
      side.loaded = 2;
    }
  } catch (...) {
    side.failure = std::current_exception();
  }
}

// Starts the side load; false when no thread can be had.
bool start_side_load(MeshConversion& mesh, const MeshFiles& files, SideLoad& side) {
  try {
    side.thread = std::thread([&mesh, &files, &side] { load_aside(mesh, files, side); });
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void take_side_load(MeshConversion& mesh, const MeshFiles& files, SideLoad& side) {
  side.thread.join();
  mesh.have_normals = true;
  if (side.loaded < 1) std::rethrow_exception(side.failure);
  flush_before_waiting(mesh, *mesh.normal_file);
  set_polygon_count(mesh, *mesh.normal_file, side.normal_polygon_count);
  if (files.colours) {
    mesh.have_colors = true;
    if (side.loaded < 2) std::rethrow_exception(side.failure);
    set_polygon_count(mesh, *mesh.colour_file, side.colour_polygon_count);
  }
}

void convert(MeshConversion& mesh, const MeshFiles& files) {
  flush_before_waiting(mesh, mesh.geometry);
  SideLoad side;
  bool aside = worth_loading_aside(files) && start_side_load(mesh, files, side);
  set_polygon_count(mesh, mesh.geometry, load_geometry_tables(mesh));
  if (aside) {
    take_side_load(mesh, files, side);
  } else {
    if (files.normals) {
      mesh.normal_file = make_input_file(*files.normals, files.normal_name);
      mesh.have_normals = true;
      flush_before_waiting(mesh, *mesh.normal_file);
      set_polygon_count(mesh, *mesh.normal_file, load_normal_table(mesh));
    }
    if (files.colours) {
      mesh.colour_file = make_input_file(*files.colours, files.colour_name);
      mesh.have_colors = true;
      set_polygon_count(mesh, *mesh.colour_file, load_colour_tables(mesh));
    }
  }
  if (mesh.have_colors) write_surfaces(mesh);
  write_polygons(mesh);
  flush_output(mesh.output);
}

// After a failure: the complete polygons held back, then everything in
// the buffer.
void finish_after_failure(MeshConversion* mesh) {
  if (mesh == nullptr || !mesh->output.data || mesh->output.failed) return;
  write_pending_polygons(*mesh);
  flush_output(mesh->output);
}

}  // namespace

int convert_mesh(const MeshFiles& files, bool reverse_order, std::FILE* out, std::FILE* err) {
  std::unique_ptr<MeshConversion> mesh;
  auto end_after = [&](const run_ending::Failure& first) {
    return run_ending::end_run<text_output::OutputWriteFailure>(
        err, first, kOutOfMemory, [&mesh] { finish_after_failure(mesh.get()); });
  };
  try {
    mesh = std::make_unique<MeshConversion>();
    mesh->geometry = make_input_file(files.geometry, files.geometry_name);
    mesh->reverse_order = reverse_order;
    mesh->output = make_output_sink(out);
    convert(*mesh, files);
    return kStatusSuccess;
  } catch (const Fatal& failure) {
    return end_after({failure.message, failure.status});
  } catch (const text_output::OutputWriteFailure& write_failure) {
    return end_after({write_failure.message, kStatusFailure});
  } catch (const std::bad_alloc&) {
    return end_after({kOutOfMemory, kStatusFailure});
  }
}

namespace {

int run_command_line(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  if (args.size() == 1 && args[0] == "--help") {
    return run_ending::put_own_text(out, err, kWho, kHelpText);
  }
  if (args.size() == 1 && args[0] == "--version") {
    return run_ending::put_own_text(out, err, kWho, kVersionText);
  }
  if (args.empty() || args.size() > 2) {
    put_message(err, "usage: facetor basename\n");
    return kStatusUsage;
  }
  // With a second argument, whatever it says, the corner order is reversed.
  bool reverse_order = args.size() == 2;
  MeshFiles files;
  files.geometry_name = args[0] + ".geom";
  files.normal_name = args[0] + ".vnorm";
  files.colour_name = args[0] + ".ipcol";
  OpenedFile geometry(files.geometry_name);
  if (geometry.fd < 0) {
    put_message(err, "Cannot open geometry file " + files.geometry_name + "\n");
    return kStatusNoGeometry;
  }
  files.geometry = input_from_fd(geometry.fd);
  // The other two are optional: a name that does not exist means no
  // normals or no colours. One that exists but cannot be opened stops the
  // run before anything is written; a link that leads nowhere exists.
  OpenedFile normals(files.normal_name);
  OpenedFile colours(files.colour_name);
  for (const auto& [file, name] :
       {std::pair{&normals, &files.normal_name}, std::pair{&colours, &files.colour_name}}) {
    struct stat link;
    if (file->fd < 0 && (file->error != ENOENT || ::lstat(name->c_str(), &link) == 0)) {
      put_message(err, "facetor: " + *name + ": " + std::strerror(file->error) + "\n");
      return kStatusFailure;
    }
  }
  if (normals.fd >= 0) files.normals = input_from_fd(normals.fd);
  if (colours.fd >= 0) files.colours = input_from_fd(colours.fd);
  return convert_mesh(files, reverse_order, out, err);
}

}  // namespace

// Memory that runs out outside the conversion (the argument list, file
// names, messages) ends the run as it does inside it.
int run_facetor(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  return run_ending::out_of_memory_ends(err, kOutOfMemory,
                                        [&] { return run_command_line(args, out, err); });
}

int facetor_main(int argc, char** argv, std::FILE* out, std::FILE* err) {
  return run_ending::out_of_memory_ends(err, kOutOfMemory, [&] {
    return run_facetor(run_ending::arguments_after_name(argc, argv), out, err);
  });
}

}  // namespace facetor
