#include "treelift.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "case_names.h"
#include "interrupt.h"
#include "lift.h"
#include "options.h"
#include "plan.h"
#include "preprocess.h"
#include "previews.h"
#include "record.h"
#include "report.h"
#include "run_ending.h"
#include "scan_cache.h"
#include "summary.h"
#include "version.h"
#include "walk.h"
#include "workers.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kWho = "treelift: ";
constexpr const char* kOutOfMemory = "treelift: out of memory\n";
constexpr const char* kVersionText =
    "treelift " SCENE_CONVERTERS_VERSION "\n" SCENE_CONVERTERS_LICENCE_TEXT;

int usage_error(std::FILE* err, const std::string& problem) {
  std::fprintf(err, "treelift: %s\n%s", problem.c_str(), kTreeUsageLine);
  return kTreeUsage;
}

bool is_within(const fs::path& inner, const fs::path& outer) {
  std::string relative = inner.lexically_relative(outer).generic_string();
  return !relative.empty() && relative != ".." && !relative.starts_with("../");
}

// SRC must be a folder, neither of SRC and DST may hold the other, and no
// report may land in SRC: checked on the real paths, before anything is
// written. "" or the problem.
std::string check_folders(Tree& tree, const std::vector<std::string>& reports) {
  std::error_code error;
  fs::path source = fs::canonical(tree.source, error);
  if (error || !fs::is_directory(source)) return "SRC is not a folder: " + tree.source;
  fs::path destination = fs::weakly_canonical(fs::absolute(tree.destination, error), error);
  if (error) return "cannot resolve DST " + tree.destination + ": " + error.message();
  if (is_within(destination, source)) return "DST lies inside SRC; choose a folder outside it";
  if (is_within(source, destination)) return "SRC lies inside DST; choose a folder outside it";
  for (const std::string& report : reports) {
    fs::path page = fs::weakly_canonical(fs::absolute(report, error), error);
    if (!error && is_within(page, source)) return "the report " + report + " lies inside SRC";
  }
  tree.source_real = source.string();
  return "";
}

// Whether a name of DST holds the very file the record says was written
// there: a regular file of that inode.
bool holds_output(const RecordEntry& entry, unsigned char type, ino_t inode) {
  return type == DT_REG && static_cast<std::uint64_t>(inode) == entry.output_inode;
}

// Marks each recorded output that is in DST as the record left it. Run
// while SRC is walked, from the record alone; each folder of DST is listed
// once, which tells every name's inode without a look at each file.
void check_outputs(const std::string& destination, Record& record) {
  // The record is sorted by path, so each folder's outputs come sorted by
  // name, though a subfolder's may come between them.
  std::unordered_map<std::string_view, std::vector<RecordLine*>> folders;
  for (RecordLine& line : record.lines) folders[folder_of(line.rel)].push_back(&line);
  for (auto& [name_folder, lines] : folders) {
    std::string path = destination;
    if (!name_folder.empty()) (path += '/') += name_folder;
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr) continue;  // gone with its outputs, or unreadable: all redone
    int fd = ::dirfd(folder);
    auto by_name = [](const RecordLine* line, std::string_view name) {
      return name_in_folder(line->rel) < name;
    };
    while (dirent* found = ::readdir(folder)) {
      std::string_view name = found->d_name;
      auto named = std::lower_bound(lines.begin(), lines.end(), name, by_name);
      if (named == lines.end() || name_in_folder((*named)->rel) != name) continue;
      RecordEntry& entry = (*named)->entry;
      unsigned char type = found->d_type;
      ino_t inode = found->d_ino;
      struct stat st;
      if (type == DT_UNKNOWN && ::fstatat(fd, found->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        type = S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;  // a file system that does not say
        inode = st.st_ino;
      }
      entry.output_in_place = holds_output(entry, type, inode);
    }
    ::closedir(folder);
  }
}

struct Task {
  size_t file;
  const RecordEntry* previous;  // copies: what the record says, when its output is in place
};

struct Run {
  Tree tree;
  TreeOptions options;
  LiftSettings lift;
  FolderCache folders;
  RecordJournal journal;
  Record record;
  std::vector<const RecordEntry*> recorded;  // by file: its entry in the record, or null
  std::vector<Task> tasks;
  std::atomic<size_t> done{0};
  std::atomic<size_t> failed{0};
  std::vector<RecordEntry> made;  // by file: what this run wrote (fate pending: nothing)
};

void plan_tasks(Run& run) {
  // The record and the files are both sorted by path: one pass pairs them.
  std::vector<TreeFile>& files = run.tree.files;
  run.recorded.assign(files.size(), nullptr);
  run.made.assign(files.size(), RecordEntry{});
  const std::vector<RecordLine>& lines = run.record.lines;
  if (!run.options.force) {
    size_t j = 0;
    for (size_t i = 0; i < files.size() && j < lines.size(); ++i) {
      while (j < lines.size() && lines[j].rel < files[i].rel) ++j;
      if (j < lines.size() && lines[j].rel == files[i].rel) run.recorded[i] = &lines[j].entry;
    }
  }
  for (size_t i = 0; i < files.size(); ++i) {
    TreeFile& file = files[i];
    if (file.rel == kRecordName || file.rel == kScanCacheName) {
      file.fate = Fate::failed;
      file.message = file.rel + ": this name is kept for treelift's own record in DST";
    }
    if (file.fate == Fate::failed) continue;
    // Whether each recorded output is still in place was looked at as the
    // record was loaded.
    const RecordEntry* previous = run.recorded[i];
    if (previous != nullptr && !previous->output_in_place) previous = nullptr;
    if (file.is_scene && previous != nullptr && previous->key == file.key &&
        (previous->fate == Fate::lifted ||
         (previous->fate == Fate::flattened && run.options.expand_macros))) {
      file.fate = Fate::unchanged;
      continue;
    }
    if (!file.is_scene && file.hash_from_cache && previous != nullptr &&
        previous->key == file.content_hash &&
        (previous->fate == Fate::copied || previous->fate == Fate::linked)) {
      file.fate = Fate::unchanged;
      continue;
    }
    if (file.is_scene && previous != nullptr) previous = nullptr;
    run.tasks.push_back({i, previous});
  }
}

void do_task(Run& run, const Task& task, const TreeHooks& hooks) {
  TreeFile& file = run.tree.files[task.file];
  FileOutcome outcome;
  try {
    if (file.is_scene) {
      outcome = lift_scene(run.tree, task.file, run.lift, run.folders);
    } else {
      const std::uint64_t* skip_if = task.previous != nullptr ? &task.previous->key : nullptr;
      outcome = copy_file(run.tree, task.file, run.options.link, skip_if, run.folders);
      file.content_hash = outcome.content_hash;
      file.hash_from_cache = false;  // read now: it replaces the cache's
      file.key = outcome.content_hash;
    }
  } catch (const std::exception& e) {  // out of memory, mostly: this file fails, not the run
    outcome = FileOutcome{};
    outcome.message = file.rel + ": " + e.what();
  }
  file.fate = outcome.fate;
  file.message = outcome.message;
  if (outcome.fate == Fate::failed) {
    ++run.failed;
  } else if (outcome.fate != Fate::unchanged) {
    RecordEntry entry{file.key, outcome.fate, outcome.output_size, outcome.output_inode};
    append_entry(run.journal, file.rel, entry);
    run.made[task.file] = entry;  // each file is one worker's
  }
  size_t count = ++run.done;
  if (hooks.after_file) hooks.after_file(count);
}

// Previews are made once every scene is lifted: a scene's page reads the
// lifted files it includes. An unchanged scene keeps the page it has.
void make_previews(Run& run, unsigned jobs) {
  std::vector<size_t> wanted;
  std::set<std::string> mirrored;
  for (const TreeFile& file : run.tree.files) mirrored.insert(file.rel);
  for (size_t i = 0; i < run.tree.files.size(); ++i) {
    TreeFile& file = run.tree.files[i];
    bool lifted = file.fate == Fate::lifted || file.fate == Fate::flattened;
    if (!file.named_scene || (!lifted && file.fate != Fate::unchanged)) continue;
    if (mirrored.count(preview_path_of(file.rel)) != 0) {  // the page would replace that file
      file.preview_problem = "SRC holds a file of the page's name, " + preview_path_of(file.rel);
      continue;
    }
    std::string page = preview_path_of(destination_path(run.tree, file.rel));
    if (file.fate == Fate::unchanged && fs::exists(page)) {
      file.preview = preview_path_of(file.rel);
    } else {
      wanted.push_back(i);
    }
  }
  run_workers(
      jobs, wanted.size(),
      [&](size_t k) {
        TreeFile& file = run.tree.files[wanted[k]];
        file.preview_problem = write_preview(destination_path(run.tree, file.rel));
        if (file.preview_problem.empty()) file.preview = preview_path_of(file.rel);
      },
      [] { return interrupt_requested(); }, [] {});
}

// The record as it stands after a complete run: what this run wrote, and the
// old entries of what it found unchanged.
void write_back_record(Run& run) {
  const std::vector<TreeFile>& files = run.tree.files;
  std::vector<const RecordEntry*> entries(files.size(), nullptr);
  bool any_made = false;
  size_t kept = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    if (run.made[i].fate != Fate::pending) {
      entries[i] = &run.made[i];
      any_made = true;
    } else if (files[i].fate == Fate::unchanged && run.recorded[i] != nullptr) {
      entries[i] = run.recorded[i];
      ++kept;
    }
  }
  // Nothing made and nothing dropped: the record on disk says it already.
  if (!any_made && kept == run.record.lines.size()) return;
  rewrite_record(run.tree, entries);
}

int lift_tree(Run& run, std::FILE* out, std::FILE* err, const TreeHooks& hooks) {
  Tree& tree = run.tree;
  std::string problem = check_folders(tree, run.options.reports);
  if (!problem.empty()) return usage_error(err, problem);
  if (run.options.previews && !previews_available()) {
    std::fprintf(err,
                 "treelift: --previews needs sceneview, which this build left out "
                 "(WITH_SCENEVIEW, or sceneview not built)\n");
    return kTreeUsage;
  }
  if (run.options.expand_macros) {
    run.lift.preprocessor = find_preprocessor();
    if (run.lift.preprocessor.empty()) {
      std::fprintf(err,
                   "treelift: --expand-macros needs the system's C preprocessor, cpp, which is "
                   "not on PATH (Debian: apt-get install cpp)\n");
      return kTreeUsage;
    }
  }
  std::error_code error;
  fs::create_directories(tree.destination, error);
  fs::path destination_real = fs::canonical(tree.destination, error);
  if (error) {
    std::fprintf(err, "treelift: cannot make DST %s: %s\n", tree.destination.c_str(),
                 error.message().c_str());
    return kTreeFailure;
  }
  tree.destination_real = destination_real.string();
  // SRC is walked by two threads. The second first reads the scan cache,
  // which planning needs once the walk is done, and last reads the record
  // and looks at the outputs it names, which only the tasks need: that runs
  // beside the planning. A rerun with little to do is mostly these.
  ScanCache scans;
  TreeWalk walk;
  start_walk(walk, tree);
  std::exception_ptr walk_failure;
  std::atomic<bool> walked{false};  // by the second thread: the scan cache is read too
  auto load_and_walk = [&] {
    if (!run.options.force) {
      try {
        scans = load_scan_cache(tree.destination);
      } catch (const std::bad_alloc&) {  // then every file is read again
        scans = ScanCache{};
      }
    }
    try {
      while (walk_part(walk)) {
      }
    } catch (...) {  // out of memory, mostly: raised again on the main thread
      walk_failure = std::current_exception();
    }
    walked = true;
    walked.notify_one();
    if (run.options.force) return;
    try {
      run.record = load_record(tree.destination);
      check_outputs(tree.destination, run.record);
    } catch (const std::bad_alloc&) {  // then everything is redone
      run.record = Record{};
    }
  };
  std::thread loader;
  struct JoinAtExit {  // also when running out of memory unwinds past it
    std::thread& thread;
    ~JoinAtExit() {
      if (thread.joinable()) thread.join();
    }
  } join_at_exit{loader};
  try {
    loader = std::thread(load_and_walk);
  } catch (const std::system_error&) {
    load_and_walk();  // no second thread to be had
  }
  while (walk_part(walk)) {
  }
  walked.wait(false);
  if (walk_failure) std::rethrow_exception(walk_failure);
  finish_walk(walk, tree);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::int64_t now_ns = (now.tv_sec + hooks.clock_ahead_seconds) * 1000000000LL + now.tv_nsec;
  bool scans_changed = plan_tree(tree, run.options.scenes, scans, now_ns);
  refuse_case_collisions(tree);
  if (loader.joinable()) loader.join();  // the record
  unsigned jobs = run.options.jobs != 0 ? run.options.jobs : available_processors();
  plan_tasks(run);
  // A record that says it all already is left alone: with nothing to do,
  // a rerun neither reads it again nor writes to it.
  bool record_needed = run.options.force || run.record.lines.empty() || !run.tasks.empty();
  if (record_needed && !open_journal(run.journal, tree.destination, run.options.force)) {
    tree.warnings.push_back({kRecordName, "cannot be written in DST; a rerun redoes everything"});
  }
  for (const TreeFile& file : tree.files) run.failed += file.fate == Fate::failed;

  ProgressLine progress = progress_on(err);
  size_t total = run.tasks.size();
  run_workers(
      jobs, total, [&](size_t k) { do_task(run, run.tasks[k], hooks); },
      [] { return interrupt_requested(); },
      [&] { draw_progress(progress, run.done.load(), total, run.failed.load()); });
  clear_progress(progress);
  bool lifted_all = run.done.load() == total;
  if (run.options.previews && lifted_all) make_previews(run, jobs);
  bool interrupted = !lifted_all || interrupt_requested();
  for (const TreeFile& file : tree.files) {
    if (!file.preview_problem.empty()) {
      tree.warnings.push_back({file.rel, "no preview: " + file.preview_problem});
    }
  }
  close_journal(run.journal);
  if (lifted_all) write_back_record(run);
  // Written even after an interruption: what it holds is true of the files
  // whatever became of their outputs.
  scans_changed |= keep_copy_hashes(tree, scans, now_ns);
  if (scans_changed) save_scan_cache(tree.destination, scans);

  write_summary(out, tree, interrupted);
  for (const std::string& report : run.options.reports) {
    problem = write_report(tree, report);
    if (!problem.empty()) std::fprintf(err, "treelift: %s\n", problem.c_str());
  }
  if (std::fflush(out) != 0 || std::ferror(out)) {
    run_ending::put_write_failure(err, kWho, errno);
    return kTreeFailure;
  }
  if (interrupted) return kTreeInterrupted;
  return count_fates(tree).failed > 0 ? kTreeFailure : kTreeSuccess;
}

}  // namespace

int run_treelift(const std::vector<std::string>& args, std::FILE*, std::FILE* out, std::FILE* err,
                 const TreeHooks& hooks) {
  return run_ending::out_of_memory_ends(err, kOutOfMemory, [&] {
    TreeCommand command = parse_tree_command_line(
        std::vector<std::string>(args.begin() + (args.empty() ? 0 : 1), args.end()));
    switch (command.kind) {
      case TreeCommandKind::help: return run_ending::put_own_text(out, err, kWho, kTreeHelpText);
      case TreeCommandKind::version: return run_ending::put_own_text(out, err, kWho, kVersionText);
      case TreeCommandKind::usage_error: return usage_error(err, command.problem);
      case TreeCommandKind::run: break;
    }
    auto run = std::make_unique<Run>();
    run->options = command.options;
    run->tree.source = command.options.source;
    run->tree.destination = command.options.destination;
    return lift_tree(*run, out, err, hooks);
  });
}
