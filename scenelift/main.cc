/*
 * Passes the arguments and standard streams to scenelift_main, whose result becomes the exit
 * status.
 */
#include <cstdio>

#include "driver.h"

int main(int argc, char** argv) { return scenelift_main(argc, argv, stdin, stdout, stderr); }
