/*
 * Keeps DST's record of what each file became. The record is a header naming the format and
 * version, then one "KEY FATE SIZE INODE REL" line per file. During a run the journal is appended
 * to under a lock as workers finish files. load_record reads the record back, skipping a final
 * line that was cut short and keeping the last line given for each path. rewrite_record replaces
 * the whole record in the tree's file order through a temporary file and a rename.
 */
#include "record.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include "content_hash.h"
#include "output_file.h"
#include "version.h"

namespace {

// The version is part of the header, so a record written by another version fails starts_with and
// is read as empty or started anew.
const std::string kHeader = "treelift record 2 " SCENE_CONVERTERS_VERSION "\n";

std::string record_path(const std::string& destination) { return destination + "/" + kRecordName; }

// Only these four fates are parsed; a line with any other fate word is dropped.
bool parse_fate(std::string_view word, Fate& fate) {
  for (Fate f : {Fate::lifted, Fate::flattened, Fate::copied, Fate::linked}) {
    if (word == fate_name(f)) {
      fate = f;
      return true;
    }
  }
  return false;
}

// "KEY FATE SIZE INODE REL"
bool parse_line(std::string_view line, std::string_view& rel, RecordEntry& entry) {
  size_t first = line.find(' ');
  if (first == std::string_view::npos || !parse_hex64(line.substr(0, first), entry.key)) {
    return false;
  }
  size_t second = line.find(' ', first + 1);
  if (second == std::string_view::npos ||
      !parse_fate(line.substr(first + 1, second - first - 1), entry.fate)) {
    return false;
  }
  // REL comes last, so spaces inside it need no quoting. Only a newline cannot appear, and the
  // writers skip such names.
  rel = line.substr(second + 1);
  return take_number(rel, entry.output_size) && take_number(rel, entry.output_inode) &&
         !rel.empty();
}

std::string entry_line(const std::string& rel, const RecordEntry& entry) {
  return hex64(entry.key) + " " + fate_name(entry.fate) + " " + std::to_string(entry.output_size) +
         " " + std::to_string(entry.output_inode) + " " + rel + "\n";
}

}  // namespace

Record load_record(const std::string& destination) {
  Record record;
  // The text is held on the heap because each line's rel is a view into it, and the heap text
  // stays in place when the Record is moved.
  record.text = std::make_unique<std::string>();
  const std::string& text = *record.text;
  // An unreadable record or a wrong header gives a record with no lines.
  if (!read_whole_file(record_path(destination), *record.text) || !text.starts_with(kHeader)) {
    record.text->clear();
    return record;
  }
  // The count of newlines is an upper bound on the number of lines.
  record.lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
  size_t start = kHeader.size();
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) break;  // a line cut short by an interruption
    RecordLine line;
    if (parse_line(std::string_view(text).substr(start, end - start), line.rel, line.entry)) {
      record.lines.push_back(line);
    }
    start = end + 1;
  }
  // A complete run writes the record sorted; the journal's lines that
  // follow come in the order files were done, and the last line of a file
  // is the one that holds.
  auto by_name = [](const RecordLine& a, const RecordLine& b) { return a.rel < b.rel; };
  std::vector<RecordLine>& lines = record.lines;
  if (!std::is_sorted(lines.begin(), lines.end(), by_name)) {
    // A stable sort keeps the journal's order among lines with the same rel, so the last of each
    // run is the latest.
    std::stable_sort(lines.begin(), lines.end(), by_name);
  }
  size_t kept = 0;
  // For example, lines a, a, b keep the second a and then b.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i + 1 < lines.size() && lines[i + 1].rel == lines[i].rel) continue;
    lines[kept++] = lines[i];
  }
  lines.resize(kept);
  return record;
}

bool open_journal(RecordJournal& journal, const std::string& destination, bool fresh) {
  std::string path = record_path(destination);
  std::string text;
  bool keep = !fresh && read_whole_file(path, text) && text.starts_with(kHeader);
  if (keep) {
    journal.fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    // A line cut short by an interruption is ended, so the next one stands alone.
    if (journal.fd >= 0 && !text.ends_with("\n")) write_all(journal.fd, "\n");
  } else {
    // A fresh run, or a record that is missing or from another version, is truncated and started
    // with a new header.
    journal.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (journal.fd >= 0 && !write_all(journal.fd, kHeader)) {
      ::close(journal.fd);
      journal.fd = -1;
    }
  }
  return journal.fd >= 0;
}

void append_entry(RecordJournal& journal, const std::string& rel, const RecordEntry& entry) {
  // A name with a newline would break the line format, so that file gets no entry.
  if (rel.find('\n') != std::string::npos) return;
  std::string line = entry_line(rel, entry);
  std::lock_guard<std::mutex> hold(journal.lock);
  // The whole line goes out under the lock, so lines from different threads never interleave.
  if (journal.fd >= 0) write_all(journal.fd, line);  // one write: whole lines, whatever the thread
}

void close_journal(RecordJournal& journal) {
  if (journal.fd >= 0) ::close(journal.fd);
  journal.fd = -1;
}

// `entries` runs parallel to tree.files; files with a null entry are left out.
bool rewrite_record(const Tree& tree, const std::vector<const RecordEntry*>& entries) {
  std::string text = kHeader;
  for (size_t i = 0; i < tree.files.size(); ++i) {
    const std::string& rel = tree.files[i].rel;
    if (entries[i] != nullptr && rel.find('\n') == std::string::npos) {
      text += entry_line(rel, *entries[i]);
    }
  }
  return write_whole_file(record_path(tree.destination), text) == 0;
}
