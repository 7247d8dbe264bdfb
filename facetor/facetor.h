// facetor: turns a polygon mesh (NAME.geom, optional NAME.vnorm and
// NAME.ipcol) into older-syntax scene text: one surface statement per colour
// and one triangle or poly statement per polygon.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "fatal.h"
#include "input_source.h"

namespace facetor {

struct MeshFiles {
  InputSource geometry;
  std::optional<InputSource> normals;  // absent: no normal file
  std::optional<InputSource> colours;  // absent: no colour file
  // Names used in messages about the files' content.
  std::string geometry_name = "geometry file";
  std::string normal_name = "normal file";
  std::string colour_name = "colour file";
};

// Converts the mesh files and writes the scene text to out and any message
// to err. Returns the exit status. Output written before a failure stays
// written; it ends after the last polygon read in full.
int convert_mesh(const MeshFiles& files, bool reverse_order, std::FILE* out, std::FILE* err);

// The whole program: args are the command-line arguments after the program
// name (base name, optional mode switch; or --help, --version). Returns the
// exit status.
int run_facetor(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// What main does, with the streams given: the command line as the system
// hands it over (argv[0] the program's own name). Returns the exit status.
int facetor_main(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace facetor
