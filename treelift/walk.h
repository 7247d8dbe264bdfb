// The walk of SRC: every regular file below it, symbolic links followed,
// in a sorted order. What cannot be walked (a link loop, a link to nothing,
// an unreadable folder) becomes a warning and the walk goes on.
//
// A walk of a large tree is mostly the look at each file, so the folders
// at SRC's top are walked as parts that several threads can share: any
// thread may call walk_part until it says there is none left.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include <sys/types.h>

#include "tree.h"

struct FolderIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FolderIdentity&) const = default;
};

// A file as the walk found it: what a TreeFile starts with.
struct WalkedFile {
  std::string rel;
  FileStamp stamp;
  unsigned mode = 0;
};

// What one name at SRC's top gave: a file, a warning, or a folder walked.
struct WalkPart {
  std::string rel;
  bool folder = false;  // walked by walk_part; otherwise done by start_walk
  FolderIdentity identity;
  std::vector<WalkedFile> files;
  std::vector<Warning> warnings;
};

struct TreeWalk {
  std::string source;
  FolderIdentity source_identity;
  bool source_known = false;
  FolderIdentity destination;
  bool destination_exists = false;
  std::vector<WalkPart> parts;       // in the walk's order
  std::vector<std::size_t> folders;  // the parts that are folders, to be walked
  std::atomic<std::size_t> next{0};  // of `folders`
};

// Lists SRC's top, sets up the parts. tree.source names SRC; a folder
// that is DST itself (reached through a link) is not entered.
void start_walk(TreeWalk& walk, const Tree& tree);
// Walks one folder part not yet taken; false when none is left.
bool walk_part(TreeWalk& walk);
// Puts every part's files and warnings into the tree, in order, once no
// thread walks any more.
void finish_walk(TreeWalk& walk, Tree& tree);
