// meshimport: reads a mesh file through the Assimp import library (OBJ,
// PLY, STL, OFF, glTF, COLLADA, 3DS, FBX, ...) and writes it as older-syntax
// scene text, in the statement forms facetor writes: one surface statement
// per distinct diffuse colour, one triangle or poly statement per polygon.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "options.h"

namespace meshimport {

// Exit statuses.
constexpr int kStatusSuccess = 0;  // every polygon written (or help, version)
constexpr int kStatusFailure = 1;  // unreadable file, no polygon, failed write
constexpr int kStatusUsage = 2;

// Reads the mesh file at path and writes its scene text to out and any
// message to err. Returns the exit status.
int convert_file(const std::string& path, const Options& options, std::FILE* out, std::FILE* err);

// The same for a file's bytes held in memory. format_hint is the extension
// the library assumes when the content does not tell ("obj", "ply", ...);
// name stands for the file in messages.
int convert_memory(const void* data, std::size_t size, const char* format_hint,
                   const std::string& name, const Options& options, std::FILE* out, std::FILE* err);

// The whole program: args are the command-line arguments after the program
// name. Returns the exit status.
int run_meshimport(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// What main does, with the streams given: the command line as the system
// hands it over (argv[0] the program's own name). Returns the exit status.
int meshimport_main(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace meshimport
