/*
 * Installs signal handling before any thread starts, then runs treelift on the standard streams.
 */
#include <cstdio>

#include "interrupt.h"
#include "run_ending.h"
#include "treelift.h"

int main(int argc, char** argv) {
  install_interrupt_handler();
  return run_treelift(run_ending::command_line_with_name(argc, argv, "treelift"), stdin, stdout,
                      stderr);
}
