// Definitions: the text of a definition's items is captured until "defend",
// because the current syntax wants the aggregate kind in the header line and
// the old one may give it anywhere among the items.

#include <string>
#include <utility>

#include "actions.h"
#include "translation.h"

void open_definition(Translation& t, const char* name) {
  begin_capture(t.sink);
  t.definitions.push_back(OpenDefinition{name});
}

// Header, captured text and "end" go into what encloses the definition,
// with nothing in between.
void close_definition(Translation& t) {
  CaptureBuffer text = end_capture(t.sink);
  OpenDefinition d = std::move(t.definitions.back());
  t.definitions.pop_back();
  std::string header = "name " + d.name;
  if (d.is_grid) {
    header += " grid " + std::to_string(d.grid_counts[0]) + " " + std::to_string(d.grid_counts[1]) +
              " " + std::to_string(d.grid_counts[2]);
  } else {
    header += " list";
  }
  put_bytes(t.sink, header.data(), header.size());
  put_bytes(t.sink, text.bytes.get(), text.length);
  put_bytes(t.sink, "end", 3);
  release_capture(t.sink, std::move(text));
}

// The last "list" or "grid" standing directly in a definition decides its
// kind; outside any definition they change nothing.
void mark_list(Translation& t) {
  if (!t.definitions.empty()) t.definitions.back().is_grid = false;
}

void mark_grid(Translation& t, int32_t x, int32_t y, int32_t z) {
  if (t.definitions.empty()) return;
  OpenDefinition& d = t.definitions.back();
  d.is_grid = true;
  d.grid_counts[0] = x;
  d.grid_counts[1] = y;
  d.grid_counts[2] = z;
}
