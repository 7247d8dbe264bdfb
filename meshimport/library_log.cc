/*
 * Turns the import library's logged warnings and errors into counts in a Losses. While a
 * LibraryLog lives, a logger stream passes each line to count_logged_loss. That function first
 * checks whether the line names an OBJ material library that was refused rather than missing, and
 * names it instead of counting it. Otherwise the first phrase from a fixed table that appears in
 * the line adds one to that phrase's counter. The library's global logger is created in the
 * constructor and killed in the destructor.
 */
#include "library_log.h"

#include <assimp/DefaultLogger.hpp>
#include <assimp/LogStream.hpp>

#include <cstring>
#include <string>

namespace meshimport {
namespace {

// The library's own words for each loss, as its readers log them.
struct LoggedLoss {
  const char* words;
  // A member pointer into Losses, so that one loop over the table can add to whichever counter a
  // phrase stands for.
  std::size_t Losses::*count;
};

// Each phrase is looked for anywhere in the line, and the first match wins, so the OBJ and NFF2
// missing-library phrases add to the same counter.
constexpr LoggedLoss kLoggedLosses[] = {
    {"OBJ: Unable to locate material file ", &Losses::missing_material_library},
    {"NFF2: Unable to open material library ", &Losses::missing_material_library},
    {"OBJ: failed to locate material ", &Losses::undefined_material},
    {"3DS: Unknown material: ", &Losses::undefined_material},
};

struct CountingStream : Assimp::LogStream {
  CountingStream(Losses& losses, SideFiles side) : losses(losses), side(std::move(side)) {}
  void write(const char* message) override { count_logged_loss(message, losses, side); }
  Losses& losses;
  SideFiles side;
};

constexpr const char* kMaterialLibraryWords = "OBJ: Unable to locate material file ";

// A material library the reader could not use because it was refused:
// named, rather than counted as missing.
bool refused_material_library(const char* line, Losses& losses, const SideFiles& side) {
  const char* found = std::strstr(line, kMaterialLibraryWords);
  if (found == nullptr) return false;
  // For "OBJ: Unable to locate material file m.mtl\n" the name becomes "m.mtl" once the line ends
  // are stripped; a relative name is joined to side.folder and an absolute one is kept as is.
  std::string name(found + std::strlen(kMaterialLibraryWords));
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  if (name.empty()) return false;
  std::string path = name[0] == '/' ? name : side.folder + name;
  std::string opened = "file " + shown_name(side, path) + ": ";
  // If Open has already refused this path, it added a line starting "file NAME: ", so this log
  // line is swallowed and not counted a second time.
  for (const std::string& named : losses.named)
    if (named.compare(0, opened.size(), opened) == 0) return true;
  // A library that may be read but was not found is really missing, so the table loop counts it.
  if (may_read(side, path)) return false;
  add_line(losses.named, "material library " + name +
                             ": not read: outside the model's folder "
                             "(--allow-outside-paths reads it)");
  return true;
}

}  // namespace

void count_logged_loss(const char* line, Losses& losses, const SideFiles& side) {
  if (line == nullptr) return;
  if (refused_material_library(line, losses, side)) return;
  for (const LoggedLoss& loss : kLoggedLosses) {
    if (std::strstr(line, loss.words) != nullptr) {
      ++(losses.*loss.count);
      return;
    }
  }
}

LibraryLog::LibraryLog(Losses& losses, const SideFiles& side) {
  // No file and no debugger stream: only ours.
  Assimp::DefaultLogger::create("", Assimp::Logger::NORMAL, 0);
  // Only warnings and errors reach the counting stream.
  Assimp::DefaultLogger::get()->attachStream(new CountingStream(losses, side),
                                             Assimp::Logger::Warn | Assimp::Logger::Err);
}

LibraryLog::~LibraryLog() { Assimp::DefaultLogger::kill(); }

}  // namespace meshimport
