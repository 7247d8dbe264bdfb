#include "case_names.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string folded(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// FNV-1a of the name in lower case.
std::uint64_t folded_hash(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// Whether DST tells "a" from "A": a file of ours made under a lower-case
// name is looked for under the upper-case one.
bool destination_folds_case(const Tree& tree) {
  std::string probe = tree.destination + "/.treelift-case-probe-XXXXXX";
  int fd = ::mkstemp(probe.data());
  if (fd < 0) return false;
  ::close(fd);
  std::string upper = probe;
  size_t slash = upper.rfind('/');
  for (size_t i = slash + 1; i < upper.size(); ++i) {
    upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
  }
  struct stat st;
  bool folds = upper != probe && ::stat(upper.c_str(), &st) == 0;
  ::unlink(probe.c_str());
  return folds;
}

}  // namespace

void refuse_case_collisions(Tree& tree) {
  // Most trees have no two names alike but for case: hashes of the folded
  // names tell so without building the groups.
  std::vector<std::uint64_t> hashes;
  hashes.reserve(tree.files.size());
  for (const TreeFile& file : tree.files) hashes.push_back(folded_hash(file.rel));
  std::sort(hashes.begin(), hashes.end());
  if (std::adjacent_find(hashes.begin(), hashes.end()) == hashes.end()) return;
  std::map<std::string, std::vector<size_t>> groups;
  for (size_t i = 0; i < tree.files.size(); ++i) groups[folded(tree.files[i].rel)].push_back(i);
  bool any = std::any_of(groups.begin(), groups.end(),
                         [](const auto& group) { return group.second.size() > 1; });
  if (!any || !destination_folds_case(tree)) return;
  for (const auto& [name, members] : groups) {
    for (size_t k = 1; k < members.size(); ++k) {
      TreeFile& file = tree.files[members[k]];
      file.fate = Fate::failed;
      file.message = file.rel + ": differs only in case from " + tree.files[members[0]].rel +
                     ", which DST does not tell apart";
    }
  }
}
