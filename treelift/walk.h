// The walk of SRC: every regular file below it, symbolic links followed,
// in a sorted order. What cannot be walked (a link loop, a link to nothing,
// an unreadable folder) becomes a warning and the walk goes on.
#pragma once

#include "tree.h"

// Fills tree.files and adds warnings. tree.source names SRC; a folder
// that is DST itself (reached through a link) is not entered.
void walk_tree(Tree& tree);
