#include <cstdio>

#include "facetor.h"

int main(int argc, char** argv) { return facetor::facetor_main(argc, argv, stdout, stderr); }
