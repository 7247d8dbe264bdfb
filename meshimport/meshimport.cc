// The command line and the import: the library reads the file, the scene
// writer turns what it read into scene text.
#include "meshimport.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>

#include "crash_guard.h"
#include "fatal.h"
#include "losses.h"
#include "memory_limit.h"
#include "scene_writer.h"
#include "source_hints.h"
#include "version.h"

namespace meshimport {
namespace {

void put_message(std::FILE* err, const std::string& message) {
  std::fwrite(message.data(), 1, message.size(), err);
  std::fflush(err);
}

// The library's reason on one line, without its trailing line end.
std::string one_line(const char* reason) {
  std::string text = reason != nullptr && reason[0] != '\0' ? reason : "cannot be read";
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

unsigned read_flags(const Options& options) {
  // The library's validation is not asked for: it refuses polygons of more
  // than 32767 corners. The scene writer checks indices and counts itself
  // before anything of the scene is used.
  unsigned flags = 0;
  if (options.triangulate) flags |= aiProcess_Triangulate;
  // Made only for meshes without normals; those of the file stay.
  if (options.smooth_normals && !options.no_normals) flags |= aiProcess_GenSmoothNormals;
  return flags;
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

// What the file's own text tells besides its scene (see source_hints.h),
// worked out once the library has read it.
using DescribeSource = std::function<SceneSource()>;

void write_text(const aiScene& scene, const Options& options, const DescribeSource& describe,
                OutputSink& output, std::FILE* err) {
  SceneSource source = describe();
  const std::string& name = source.name;
  Losses losses;
  try {
    write_scene(scene, options, source, output, losses);
  } catch (const Fatal&) {
    report_losses(losses, name, options.quiet, err);  // what was dropped before the failure
    throw;
  }
  flush_output(output);
  report_losses(losses, name, options.quiet, err);
}

// Everything after the library's read: the triangulation normals may need,
// then the text. Output written before a failure stays written.
int convert_scene(Assimp::Importer& importer, const aiScene* scene, const Options& options,
                  const std::string& name, const DescribeSource& describe, std::FILE* out,
                  std::FILE* err) {
  if (scene != nullptr && normals_need_triangles(*scene, options))
    scene = importer.ApplyPostProcessing(aiProcess_Triangulate);
  if (scene == nullptr) {
    put_message(err, "meshimport: " + name + ": " + one_line(importer.GetErrorString()) + "\n");
    return kStatusFailure;
  }
  std::optional<OutputSink> output;
  Fatal failure{"", kStatusSuccess};
  try {
    output = make_output_sink(out);
    write_text(*scene, options, describe, *output, err);
    return kStatusSuccess;
  } catch (const Fatal& caught) {
    failure = caught;
  } catch (const text_output::OutputWriteFailure& write_failure) {
    failure = Fatal{write_failure.message, kStatusFailure};
  } catch (const std::bad_alloc&) {
    failure = Fatal{out_of_memory_text(), kStatusFailure};
  }
  if (output && !output->failed) {
    try {
      flush_output(*output);
    } catch (const text_output::OutputWriteFailure& write_failure) {
      failure.message += write_failure.message;  // reported after the first, whose status stands
    }
  }
  put_message(err, failure.message);
  return failure.status;
}

// A library failure that escapes as an exception ends like any other.
template <typename Read>
int import_and_convert(Read read, const DescribeSource& describe, const Options& options,
                       const std::string& name, std::FILE* out, std::FILE* err) {
  try {
    Assimp::Importer importer;
    const aiScene* scene = read(importer);
    return convert_scene(importer, scene, options, name, describe, out, err);
  } catch (const std::bad_alloc&) {
    put_message(err, out_of_memory_text());
  } catch (const std::exception& error) {
    put_message(err, "meshimport: " + name + ": " + one_line(error.what()) + "\n");
  }
  return kStatusFailure;
}

}  // namespace

int convert_file(const std::string& path, const Options& options, std::FILE* out, std::FILE* err) {
  // The system says best why a file cannot be opened.
  std::FILE* probe = std::fopen(path.c_str(), "rb");
  if (probe == nullptr) {
    put_message(err, "meshimport: " + path + ": " + std::strerror(errno) + "\n");
    return kStatusFailure;
  }
  std::fclose(probe);
  auto read = [&](Assimp::Importer& importer) {
    return importer.ReadFile(path, read_flags(options));
  };
  return import_and_convert(
      read, [&] { return describe_file(path); }, options, path, out, err);
}

int convert_memory(const void* data, std::size_t size, const char* format_hint,
                   const std::string& name, const Options& options, std::FILE* out,
                   std::FILE* err) {
  auto read = [&](Assimp::Importer& importer) {
    return importer.ReadFileFromMemory(data, size, read_flags(options), format_hint);
  };
  auto describe = [&] { return describe_bytes(data, size, name); };
  return import_and_convert(read, describe, options, name, out, err);
}

// Help and version text on standard output; a failed write is reported as
// the scene text's would be.
int put_text_out(const std::string& text, std::FILE* out, std::FILE* err) {
  std::fwrite(text.data(), 1, text.size(), out);
  if (std::fflush(out) == 0 && !std::ferror(out)) return kStatusSuccess;
  put_message(err, "meshimport: write: " + std::string(std::strerror(errno)) + "\n");
  return kStatusFailure;
}

int run_meshimport(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  CommandLine line = parse_command_line(args);
  if (line.kind == CommandKind::help)
    return put_text_out(std::string(kUsageText) + kHelpText, out, err);
  if (line.kind == CommandKind::version) {
    return put_text_out("meshimport " SCENE_CONVERTERS_VERSION "\n" SCENE_CONVERTERS_LICENCE_TEXT,
                        out, err);
  }
  if (line.kind == CommandKind::usage_error) {
    if (!line.problem.empty()) put_message(err, "meshimport: " + line.problem + "\n");
    put_message(err, kUsageText);
    return kStatusUsage;
  }
  const std::string& file = line.file;
  std::uint64_t memory_limit =
      line.options.memory_limit != 0 ? line.options.memory_limit : default_memory_limit();
  return run_guarded([&] { return convert_file(file, line.options, out, err); }, file, memory_limit,
                     out, err);
}

int meshimport_main(int argc, char** argv, std::FILE* out, std::FILE* err) {
  try {
    // argv[0] is the program's own name; with argc == 0 there is none.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return run_meshimport(args, out, err);
  } catch (const std::bad_alloc&) {
    put_message(err, out_of_memory_text());
    return kStatusFailure;
  }
}

}  // namespace meshimport
