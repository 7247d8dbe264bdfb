// Preprocessor lines: each stands on a line of its own after a line break of its own.

#include "actions.h"
#include "translation.h"

void write_hash_line(Translation& t, const char* text) {
  put_text(t.sink, "\n#");
  put_text(t.sink, text);
  put_newline(t.sink);
}
