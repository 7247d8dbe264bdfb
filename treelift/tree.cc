#include "tree.h"

const char* fate_name(Fate fate) {
  switch (fate) {
    case Fate::pending: return "not done";
    case Fate::lifted: return "lifted";
    case Fate::flattened: return "flattened";
    case Fate::unchanged: return "unchanged";
    case Fate::copied: return "copied";
    case Fate::linked: return "linked";
    case Fate::failed: return "failed";
  }
  return "?";
}

std::string source_path(const Tree& tree, const std::string& rel) {
  return tree.source + "/" + rel;
}

std::string destination_path(const Tree& tree, const std::string& rel) {
  return tree.destination + "/" + rel;
}
