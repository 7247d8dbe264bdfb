/*
 * Names each fate in words ("not done" for pending), splits a path below SRC at its last slash,
 * and joins a path onto SRC or DST as given, not onto their canonical forms.
 */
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

// For "rooms/one.old" the folder is "rooms" and the name "one.old"; a path with no slash is at the
// top, so its folder is empty and its name is all of it.
std::string_view folder_of(std::string_view rel) {
  size_t slash = rel.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : rel.substr(0, slash);
}

std::string_view name_in_folder(std::string_view rel) {
  size_t slash = rel.rfind('/');
  return slash == std::string_view::npos ? rel : rel.substr(slash + 1);
}

std::string source_path(const Tree& tree, const std::string& rel) {
  return tree.source + "/" + rel;
}

std::string destination_path(const Tree& tree, const std::string& rel) {
  return tree.destination + "/" + rel;
}
