// The command line and the import: the library reads the file, the scene
// writer turns what it read into scene text.
#include "meshimport.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <cctype>
#include <exception>
#include <new>
#include <optional>
#include <string_view>

#include "crash_guard.h"
#include "fatal.h"
#include "import_io.h"
#include "library_log.h"
#include "losses.h"
#include "memory_limit.h"
#include "mesh_input.h"
#include "run_ending.h"
#include "scene_writer.h"
#include "side_files.h"
#include "source_hints.h"
#include "unsupported_formats.h"
#include "version.h"

namespace meshimport {
namespace {

constexpr std::string_view kWho = "meshimport: ";  // begins a failed write's report

constexpr const char* kVersionText =
    "meshimport " SCENE_CONVERTERS_VERSION "\n" SCENE_CONVERTERS_LICENCE_TEXT;

using run_ending::put_message;

// The library's reason on one line, without its trailing line end.
std::string one_line(const char* reason) {
  std::string text = reason != nullptr && reason[0] != '\0' ? reason : "cannot be read";
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The library's steps after the scene's own checks (check_meshes). The read
// itself asks for none, so that a file without faces is told apart first.
unsigned post_processing(const Options& options) {
  unsigned flags = 0;
  if (options.triangulate) flags |= aiProcess_Triangulate;
  // Made only for meshes without normals; those of the file stay.
  if (options.smooth_normals && !options.no_normals) flags |= aiProcess_GenSmoothNormals;
  return flags;
}

// A point cloud, or a file of nodes and materials alone, has no face.
bool has_faces(const aiScene& scene) {
  for (unsigned m = 0; m < scene.mNumMeshes; ++m)
    if (scene.mMeshes[m] != nullptr && scene.mMeshes[m]->mNumFaces > 0) return true;
  return false;
}

// The older poly statement has no normals: a mesh with normals and a face of
// more than three corners has to be triangulated to keep them.
bool normals_need_triangles(const aiScene& scene, const Options& options) {
  if (options.no_normals || options.triangulate) return false;
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    const aiMesh* mesh = scene.mMeshes[m];
    if (mesh == nullptr || mesh->mNormals == nullptr || mesh->mFaces == nullptr) continue;
    for (unsigned f = 0; f < mesh->mNumFaces; ++f)
      if (mesh->mFaces[f].mNumIndices > 3) return true;
  }
  return false;
}

// The steps the options ask for. The library's validation step is not one
// of them: it refuses polygons of more than 32767 corners. check_meshes has
// refused before what the steps and the writer could not use.
const aiScene* process(Assimp::Importer& importer, const aiScene* scene, const Options& options) {
  unsigned flags = post_processing(options);
  if (flags != 0) scene = importer.ApplyPostProcessing(flags);
  if (scene != nullptr && normals_need_triangles(*scene, options))
    scene = importer.ApplyPostProcessing(aiProcess_Triangulate);
  return scene;
}

// What the file's own text tells besides its scene (see source_hints.h).
SceneSource describe_input(const MeshInput& input) {
  SceneSource source = input.in_memory
                           ? describe_bytes(input.bytes.data(), input.bytes.size(), input.name)
                           : describe_file(input.path);
  source.name = input.name;
  // OBJ's vertex colours are fractions by its definition, but exporters
  // write whole numbers 0..255 there too, as OFF allows.
  std::string::size_type dot = input.path.find_last_of("./");
  if (dot != std::string::npos && input.path[dot] == '.') {
    std::string extension = input.path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    source.obj_format = extension == "obj";
  }
  return source;
}

void write_text(const aiScene& scene, const Options& options, const MeshInput& input,
                Losses& losses, OutputSink& output, std::FILE* err) {
  SceneSource source = describe_input(input);
  try {
    write_scene(scene, options, source, output, losses);
  } catch (const Fatal&) {
    report_losses(losses, input.name, options.quiet, err);  // what was dropped before it
    throw;
  }
  flush_output(output);
  report_losses(losses, input.name, options.quiet, err);
}

// Everything after the library's read: its checks and steps, then the
// text. Output written before a failure stays written.
int convert_scene(Assimp::Importer& importer, const aiScene* scene, const Options& options,
                  const MeshInput& input, Losses& losses, std::FILE* out, std::FILE* err) {
  const std::string& name = input.name;
  if (scene != nullptr && !has_faces(*scene)) {
    put_message(err, "meshimport: " + name + ": no polygons\n");
    return kStatusFailure;
  }
  if (scene != nullptr) {
    try {
      check_meshes(*scene, name);
    } catch (const Fatal& failure) {
      put_message(err, failure.message);
      return failure.status;
    }
    scene = process(importer, scene, options);
  }
  if (scene == nullptr) {
    // Files the model named that were refused may be why the read failed.
    Losses named;
    named.named = losses.named;
    report_losses(named, name, options.quiet, err);
    // The library catches running out of memory and keeps only its text.
    // Nothing more is said after it: the hint below would need memory too.
    if (std::string_view(importer.GetErrorString()) == std::bad_alloc().what()) {
      put_message(err, out_of_memory_text());
      return kStatusFailure;
    }
    put_message(err, "meshimport: " + name + ": " + one_line(importer.GetErrorString()) + "\n");
    // The library's words may name its internals or a wrong cause.
    std::string head =
        input.in_memory ? input.bytes.substr(0, kFormatHeadBytes) : file_head(input.path);
    std::string unsupported = unsupported_format(head, input.path);
    if (!unsupported.empty()) put_message(err, "meshimport: " + name + ": " + unsupported + "\n");
    return kStatusFailure;
  }
  std::optional<OutputSink> output;
  auto end_after = [&](const run_ending::Failure& first) {
    return run_ending::end_run<text_output::OutputWriteFailure>(err, first, out_of_memory_text(),
                                                                [&output] {
                                                                  if (output && !output->failed)
                                                                    flush_output(*output);
                                                                });
  };
  try {
    output = make_output_sink(out);
    write_text(*scene, options, input, losses, *output, err);
    return kStatusSuccess;
  } catch (const Fatal& failure) {
    return end_after({failure.message, failure.status});
  } catch (const text_output::OutputWriteFailure& write_failure) {
    return end_after({write_failure.message, kStatusFailure});
  } catch (const std::bad_alloc&) {
    return end_after({out_of_memory_text(), kStatusFailure});
  }
}

// A library failure that escapes as an exception ends like any other.
int import_and_convert(const MeshInput& input, const Options& options, std::FILE* out,
                       std::FILE* err) {
  try {
    Losses losses;
    SideFiles side = side_files_of(input.path, options.allow_outside_paths);
    LibraryLog log(losses, side);
    Assimp::Importer importer;
    importer.SetIOHandler(
        new ImportIO(input.path, input.in_memory ? &input.bytes : nullptr, side, losses));
    const aiScene* scene = importer.ReadFile(input.path, 0);
    return convert_scene(importer, scene, options, input, losses, out, err);
  } catch (const std::bad_alloc&) {
    put_message(err, out_of_memory_text());
  } catch (const std::exception& error) {
    put_message(err, "meshimport: " + input.name + ": " + one_line(error.what()) + "\n");
  }
  return kStatusFailure;
}

}  // namespace

int convert_file(const std::string& path, const Options& options, std::FILE* out, std::FILE* err) {
  MeshInput input;
  std::string failure = open_mesh_input(path, options.format, input);
  if (!failure.empty()) {
    put_message(err, failure);
    return kStatusFailure;
  }
  return import_and_convert(input, options, out, err);
}

int convert_memory(const void* data, std::size_t size, const char* format_hint,
                   const std::string& name, const Options& options, std::FILE* out,
                   std::FILE* err) {
  MeshInput input;
  input.name = name;
  input.path = memory_path(name, format_hint != nullptr ? format_hint : "");
  input.in_memory = true;
  input.bytes.assign(static_cast<const char*>(data), size);
  return import_and_convert(input, options, out, err);
}

namespace {

int run_command_line(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  CommandLine line = parse_command_line(args);
  if (line.kind == CommandKind::help) return run_ending::put_own_text(out, err, kWho, kHelpText);
  if (line.kind == CommandKind::version)
    return run_ending::put_own_text(out, err, kWho, kVersionText);
  if (line.kind == CommandKind::usage_error) {
    if (!line.problem.empty()) put_message(err, "meshimport: " + line.problem + "\n");
    put_message(err, kUsageText);
    return kStatusUsage;
  }
  const std::string& file = line.file;
  std::uint64_t memory_limit =
      line.options.memory_limit != 0 ? line.options.memory_limit : default_memory_limit();
  return run_guarded([&] { return convert_file(file, line.options, out, err); },
                     file == "-" ? "stdin" : file, memory_limit, kImportSeconds, out, err);
}

}  // namespace

// Memory that runs out outside the import (the argument list, messages)
// ends the run as it does inside it.
int run_meshimport(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  return run_ending::out_of_memory_ends(err, out_of_memory_text(),
                                        [&] { return run_command_line(args, out, err); });
}

int meshimport_main(int argc, char** argv, std::FILE* out, std::FILE* err) {
  return run_ending::out_of_memory_ends(err, out_of_memory_text(), [&] {
    return run_meshimport(run_ending::arguments_after_name(argc, argv), out, err);
  });
}

}  // namespace meshimport
