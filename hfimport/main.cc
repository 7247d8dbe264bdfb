// hfimport: a raster that GDAL reads in, a .hf height field on standard output.
#include <cstdio>

#include "hfimport.h"

int main(int argc, char** argv) { return hfimport::hfimport_main(argc, argv, stdout, stderr); }
