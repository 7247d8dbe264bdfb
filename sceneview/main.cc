// sceneview: a scene of the current syntax as one 3D page.
#include <cstdio>

#include "sceneview.h"

int main(int argc, char** argv) { return sceneview_main(argc, argv, stdin, stdout, stderr); }
