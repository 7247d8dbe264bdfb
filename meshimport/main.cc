/*
 * Runs meshimport on the real streams; end_by_signal_passed_on sees the status before main returns
 * it.
 */
#include <cstdio>

#include "crash_guard.h"
#include "meshimport.h"

int main(int argc, char** argv) {
  int status = meshimport::meshimport_main(argc, argv, stdout, stderr);
  meshimport::end_by_signal_passed_on(status);
  return status;
}
