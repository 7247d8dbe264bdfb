// The scene's lines as the renderer's preprocessor hands them on: "#define"
// and "#undef" of names, "#ifdef"/"#ifndef"/"#else"/"#endif", "#include"
// relative to the including file, and line markers ("# N "FILE"") that set
// the place messages name. Lines inside a false branch are never handed on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "scene.h"

// A problem that stops the run, at a place of the input.
struct SceneError {
  SourceRef where;
  std::string text;
};

// Thrown when a line needs a C preprocessor (a macro with a value, "#if").
struct NeedsCpp {
  SourceRef where;
  std::string text;
};

inline constexpr int kMaxIncludeDepth = 64;

struct OpenFile;

struct LineSource {
  // Reads `in` when it is not null (named "stdin" when `path` is "-"),
  // otherwise opens `path`. Names defined by -D and not removed by -U are
  // in `defined`. File names go to `file_names`.
  LineSource(std::vector<std::string>& file_names, const std::string& path, std::FILE* in,
             std::set<std::string> defined);
  ~LineSource();
  LineSource(const LineSource&) = delete;
  LineSource& operator=(const LineSource&) = delete;

  // The next line to scan (without its line end) and its place; false at
  // the end of the input. Throws SceneError, NeedsCpp.
  bool next(std::string& line, SourceRef& where);

  // Problems that do not stop the run (an unknown "#" line), to be listed.
  std::vector<Note> notes;

 private:
  struct Branch {
    bool outer_active;  // the enclosing branches all take their lines
    bool taking;        // this branch takes its lines
    bool seen_else;
    SourceRef where;
  };
  std::vector<std::string>& file_names_;
  std::vector<std::unique_ptr<OpenFile>> files_;
  std::vector<Branch> branches_;
  std::set<std::string> defined_;
  char* buffer_ = nullptr;
  std::size_t capacity_ = 0;

  bool active() const {
    return branches_.empty() || (branches_.back().outer_active && branches_.back().taking);
  }
  std::uint32_t intern(const std::string& name);
  void open(const std::string& path, const std::string& shown, std::FILE* in, SourceRef from);
  void directive(const std::string& line, SourceRef where);
  void close_top();
};

// The folder part of a path ("" for a bare name), with its last "/".
std::string folder_of(const std::string& path);
