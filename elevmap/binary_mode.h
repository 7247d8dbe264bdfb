// Switching a standard stream to binary mode, where the platform tells
// binary from text at all.
#pragma once

#include <cstdio>

// Stops end-of-line translation and end-of-file characters on the stream.
// A no-op where binary and text streams are the same.
void set_binary_mode(std::FILE* stream);
void set_binary_mode(int fd);
