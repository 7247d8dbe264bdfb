// hfinfo: describes, previews and exports a .hf height field.
#include <cstdio>

#include "hfinfo.h"

int main(int argc, char** argv) { return hfinfo_main(argc, argv, stdout, stderr); }
