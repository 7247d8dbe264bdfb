#include <cstdio>

#include "meshimport.h"

int main(int argc, char** argv) { return meshimport::meshimport_main(argc, argv, stdout, stderr); }
