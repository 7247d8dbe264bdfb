#include "previews.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

#ifdef WITH_SCENEVIEW
#include "sceneview.h"
#endif

std::string preview_path_of(const std::string& output_path) { return output_path + ".html"; }

#ifdef WITH_SCENEVIEW

bool previews_available() { return true; }

std::string write_preview(const std::string& output_path) {
  std::string page = preview_path_of(output_path);
  size_t slash = page.rfind('/');
  std::string temporary =
      page.substr(0, slash + 1) + "." + page.substr(slash + 1) + ".treelift-XXXXXX.html";
  int fd = ::mkstemps(temporary.data(), 5);
  if (fd < 0) return "cannot create " + temporary;
  ::close(fd);
  char* messages = nullptr;
  size_t length = 0;
  std::FILE* err = ::open_memstream(&messages, &length);
  if (err == nullptr) {
    ::unlink(temporary.c_str());
    return "out of memory";
  }
  int status = run_sceneview({"sceneview", output_path, "-o", temporary}, nullptr, nullptr, err);
  std::fclose(err);
  std::string said = messages != nullptr ? std::string(messages, length) : std::string();
  std::free(messages);
  if (status == 0 && std::rename(temporary.c_str(), page.c_str()) == 0) return "";
  ::unlink(temporary.c_str());
  said = said.substr(0, said.find('\n'));
  return said.empty() ? "sceneview failed" : said;
}

#else

bool previews_available() { return false; }

std::string write_preview(const std::string&) { return "this build has no sceneview"; }

#endif
