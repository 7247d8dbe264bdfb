#include "case_names.h"

#include <algorithm>
#include <cctype>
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
