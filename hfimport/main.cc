// hfimport: a raster that GDAL reads in, a .hf height field on standard output.
#include <cstdio>

#include "cpu_cap.h"
#include "hfimport.h"
#include "no_network.h"

int main(int argc, char** argv) {
  hfimport::refuse_internet_sockets_unless_allowed(argc, argv);
  hfimport::cap_processor_time(argc, argv);
  return hfimport::hfimport_main(argc, argv, stdout, stderr);
}
