#include "library_log.h"

#include <assimp/DefaultLogger.hpp>
#include <assimp/LogStream.hpp>

#include <cstring>

namespace meshimport {
namespace {

// The library's own words for each loss, as its readers log them.
struct LoggedLoss {
  const char* words;
  std::size_t Losses::*count;
};

constexpr LoggedLoss kLoggedLosses[] = {
    {"OBJ: Unable to locate material file ", &Losses::missing_material_library},
    {"NFF2: Unable to open material library ", &Losses::missing_material_library},
    {"OBJ: failed to locate material ", &Losses::undefined_material},
    {"3DS: Unknown material: ", &Losses::undefined_material},
};

struct CountingStream : Assimp::LogStream {
  explicit CountingStream(Losses& losses) : losses(losses) {}
  void write(const char* message) override { count_logged_loss(message, losses); }
  Losses& losses;
};

}  // namespace

void count_logged_loss(const char* line, Losses& losses) {
  if (line == nullptr) return;
  for (const LoggedLoss& loss : kLoggedLosses) {
    if (std::strstr(line, loss.words) != nullptr) {
      ++(losses.*loss.count);
      return;
    }
  }
}

LibraryLog::LibraryLog(Losses& losses) {
  // No file and no debugger stream: only ours.
  Assimp::DefaultLogger::create("", Assimp::Logger::NORMAL, 0);
  Assimp::DefaultLogger::get()->attachStream(new CountingStream(losses),
                                             Assimp::Logger::Warn | Assimp::Logger::Err);
}

LibraryLog::~LibraryLog() { Assimp::DefaultLogger::kill(); }

}  // namespace meshimport
