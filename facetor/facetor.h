// facetor: turns a polygon mesh (NAME.geom, optional NAME.vnorm and
// NAME.ipcol) into older-syntax scene text: one surface statement per colour
// and one triangle or poly statement per polygon.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace facetor {

// Exit statuses besides 0 (every polygon written) and 1 (unreadable input,
// out of memory or a failed write; a message tells which).
constexpr int status_usage = 2;
constexpr int status_no_geometry = 3;
constexpr int status_not_a_triangle = 10;

struct MeshFiles {
  std::FILE* geometry = nullptr;
  std::FILE* normals = nullptr;  // null: no normal file
  std::FILE* colours = nullptr;  // null: no colour file
  // Names used in messages about the files' content.
  std::string geometry_name = "geometry file";
  std::string normal_name = "normal file";
  std::string colour_name = "colour file";
};

// Converts the opened mesh files (geometry must be open; the other two may
// be null) and writes the scene text to out and any message to err. Returns
// the exit status. Output written before a failure stays written.
int convert_mesh(const MeshFiles& files, bool reverse_order, std::FILE* out, std::FILE* err);

int convert_mesh(std::FILE* geom, std::FILE* vnorm, std::FILE* ipcol, bool reverse_order,
                 std::FILE* out, std::FILE* err);

// The whole program: args are the command-line arguments after the program
// name (base name, optional mode switch). Returns the exit status.
int run_facetor(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace facetor
