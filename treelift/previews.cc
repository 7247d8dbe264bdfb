/*
 * Writes an HTML preview beside a lifted output, for example "a.scn" to "a.scn.html". When built
 * WITH_SCENEVIEW it runs sceneview in-process; otherwise it only reports that previews are
 * unavailable.
 */
#include "previews.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#ifdef WITH_SCENEVIEW
#include "sceneview.h"
#endif

std::string preview_path_of(const std::string& output_path) { return output_path + ".html"; }

#ifdef WITH_SCENEVIEW

bool previews_available() { return true; }

// sceneview writes the page under a temporary name itself and renames it.
std::string write_preview(const std::string& output_path) {
  std::string page = preview_path_of(output_path);
  char* messages = nullptr;
  size_t length = 0;
  // sceneview's error stream is captured in memory. The buffer can be read only after fclose, and
  // only its first line is returned.
  std::FILE* err = ::open_memstream(&messages, &length);
  if (err == nullptr) return "out of memory";
  int status = run_sceneview({"sceneview", output_path, "-o", page}, nullptr, nullptr, err);
  std::fclose(err);
  std::string said = messages != nullptr ? std::string(messages, length) : std::string();
  std::free(messages);
  if (status == 0) return "";
  said = said.substr(0, said.find('\n'));
  return said.empty() ? "sceneview failed" : said;
}

#else

bool previews_available() { return false; }

std::string write_preview(const std::string&) { return "this build has no sceneview"; }

#endif
