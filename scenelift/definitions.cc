// Definitions: the text of a definition's items is captured until "defend",
// because the current syntax wants the aggregate kind in the header line and
// the old one may give it anywhere among the items.

#include "actions.h"
#include "translation.h"

void open_definition(Translation& t, const char* name) { begin_capture(t.sink, name); }

void close_definition(Translation& t) { end_capture(t.sink); }

// The last "list" or "grid" standing directly in a definition decides its kind.
void mark_list(Translation& t) { mark_capture_list(t.sink); }

void mark_grid(Translation& t, int32_t x, int32_t y, int32_t z) { mark_capture_grid(t.sink, x, y, z); }
