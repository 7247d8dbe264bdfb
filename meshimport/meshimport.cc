// The command line and the import: the library reads the file, the scene
// writer turns what it read into scene text.
#include "meshimport.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "crash_guard.h"
#include "fatal.h"
#include "scene_writer.h"
#include "version.h"

namespace meshimport {
namespace {

constexpr const char* kOutOfMemory = "meshimport: out of memory\n";

constexpr const char* kUsageText =
    "usage: meshimport [--reverse] [--flip-normals] [--no-normals] [--smooth-normals] "
    "[--triangulate] FILE\n";

constexpr const char* kHelpText =
    "Writes the meshes of FILE (OBJ, PLY, STL, OFF, glTF, COLLADA, 3DS, FBX and\n"
    "whatever else the Assimp library reads) as older-syntax scene text on\n"
    "standard output: one surface per diffuse colour, one triangle or poly per\n"
    "face, in world space. Run it through scenelift for the current syntax.\n"
    "\n"
    "  --reverse         corners of every face in reverse order\n"
    "  --flip-normals    normals negated (facetor's default)\n"
    "  --no-normals      no normals written\n"
    "  --smooth-normals  smooth normals made for meshes that have none\n"
    "  --triangulate     every face of more than 3 corners split into triangles\n"
    "  --help            this text\n"
    "  --version         version and licence\n";

// A view, so that the out-of-memory message needs no allocation.
void put_message(std::FILE* err, std::string_view message) {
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
  // Validation rejects a scene whose indices or counts do not fit together
  // before anything of it is used.
  unsigned flags = aiProcess_ValidateDataStructure;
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

void write_text(const aiScene& scene, const Options& options, const std::string& name,
                OutputSink& output, std::FILE* err) {
  SceneCounts counts = write_scene(scene, options, name, output);
  flush_output(output);
  if (counts.skipped > 0)
    put_message(err, "meshimport: " + name + ": faces skipped (lines or points): " +
                         std::to_string(counts.skipped) + "\n");
}

// Everything after the library's read: the triangulation normals may need,
// then the text. Output written before a failure stays written.
int convert_scene(Assimp::Importer& importer, const aiScene* scene, const Options& options,
                  const std::string& name, std::FILE* out, std::FILE* err) {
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
    write_text(*scene, options, name, *output, err);
    return kStatusSuccess;
  } catch (const Fatal& caught) {
    failure = caught;
  } catch (const text_output::OutputWriteFailure& write_failure) {
    failure = Fatal{write_failure.message, kStatusFailure};
  } catch (const std::bad_alloc&) {
    failure = Fatal{kOutOfMemory, kStatusFailure};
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
int import_and_convert(Read read, const Options& options, const std::string& name, std::FILE* out,
                       std::FILE* err) {
  try {
    Assimp::Importer importer;
    const aiScene* scene = read(importer);
    return convert_scene(importer, scene, options, name, out, err);
  } catch (const std::bad_alloc&) {
    put_message(err, kOutOfMemory);
  } catch (const std::exception& error) {
    put_message(err, "meshimport: " + name + ": " + one_line(error.what()) + "\n");
  }
  return kStatusFailure;
}

struct CommandLine {
  Options options;
  std::vector<std::string> files;
  bool help = false;
  bool version = false;
};

// Options may stand anywhere; "--" ends them, for a file name that starts
// with a dash. Returns nothing for an unknown option.
std::optional<CommandLine> parse_command_line(const std::vector<std::string>& args) {
  CommandLine line;
  bool options_ended = false;
  for (const std::string& arg : args) {
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      line.files.push_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "--reverse") {
      line.options.reverse = true;
    } else if (arg == "--flip-normals") {
      line.options.flip_normals = true;
    } else if (arg == "--no-normals") {
      line.options.no_normals = true;
    } else if (arg == "--smooth-normals") {
      line.options.smooth_normals = true;
    } else if (arg == "--triangulate") {
      line.options.triangulate = true;
    } else if (arg == "--help") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else {
      return std::nullopt;
    }
  }
  return line;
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
  return import_and_convert(read, options, path, out, err);
}

int convert_memory(const void* data, std::size_t size, const char* format_hint,
                   const std::string& name, const Options& options, std::FILE* out,
                   std::FILE* err) {
  auto read = [&](Assimp::Importer& importer) {
    return importer.ReadFileFromMemory(data, size, read_flags(options), format_hint);
  };
  return import_and_convert(read, options, name, out, err);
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
  std::optional<CommandLine> line = parse_command_line(args);
  if (line && line->help) return put_text_out(std::string(kUsageText) + kHelpText, out, err);
  if (line && line->version) {
    return put_text_out("meshimport " SCENE_CONVERTERS_VERSION "\n" SCENE_CONVERTERS_LICENCE_TEXT,
                        out, err);
  }
  if (!line || line->files.size() != 1) {
    put_message(err, kUsageText);
    return kStatusUsage;
  }
  const std::string& file = line->files[0];
  return run_guarded([&] { return convert_file(file, line->options, out, err); }, file, out, err);
}

int meshimport_main(int argc, char** argv, std::FILE* out, std::FILE* err) {
  try {
    // argv[0] is the program's own name; with argc == 0 there is none.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return run_meshimport(args, out, err);
  } catch (const std::bad_alloc&) {
    put_message(err, kOutOfMemory);
    return kStatusFailure;
  }
}

}  // namespace meshimport
