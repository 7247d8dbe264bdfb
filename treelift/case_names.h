// Names that differ only in case land on one file on a case-insensitive
// DST. Such a DST is found by a probe, and only when the tree holds such
// names; the second and later of each group then fail instead of
// overwriting the first.
#pragma once

#include "tree.h"

void refuse_case_collisions(Tree& tree);
