// The record in DST of what each output was made from: the content hash of
// its source (and of everything a scene includes), how it was made, and the
// size and inode it was written with. A rerun trusts an output whose key
// matches and whose name in DST still holds that very file: an output
// removed, or replaced by another file, is made again (one edited in place
// is the user's, and stays until its source changes). The folders of DST
// are listed for this, which is far quicker than a look at every file.
// The record is a journal: a line is added as each file is done, so an
// interrupted run leaves what it finished recorded, and a complete run
// writes it back compacted.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tree.h"

// The record's name in DST; a file of that name in SRC is not mirrored.
inline constexpr const char* kRecordName = ".treelift-record";

struct RecordEntry {
  std::uint64_t key = 0;
  Fate fate = Fate::pending;
  std::uint64_t output_size = 0;
  std::uint64_t output_inode = 0;
  bool output_in_place = false;  // found in DST as recorded, by the run that loaded it
};

struct RecordLine {
  std::string_view rel;  // into the record's text
  RecordEntry entry;
};

// The record as read: its text, and the entry of each file in it, sorted by
// name (where the journal names a file twice, its last line).
struct Record {
  std::unique_ptr<std::string> text;  // kept in one place, where the names point
  std::vector<RecordLine> lines;
};

// What the record in DST holds; empty when there is none, it is unreadable,
// or it was written by another version (whose outputs may differ).
Record load_record(const std::string& destination);

struct RecordJournal {
  int fd = -1;
  std::mutex lock;
};

// Opens the record for appending; with `fresh` (or when the old one was not
// taken) it starts over. False (errno set) when it cannot be written.
bool open_journal(RecordJournal& journal, const std::string& destination, bool fresh);
// Adds one done file; a file name holding a line end is not recorded (it
// is redone next time).
void append_entry(RecordJournal& journal, const std::string& rel, const RecordEntry& entry);
void close_journal(RecordJournal& journal);

// Writes the record anew, under a temporary name then renamed, with a line
// for each file of the tree whose entry (`entries`, by file) is not null.
bool rewrite_record(const Tree& tree, const std::vector<const RecordEntry*>& entries);
