// Ctrl-C (SIGINT) and SIGTERM ask the run to stop: the workers take no new
// file, the ones in hand are finished, and the run ends with what it did
// recorded. A second one ends the program at once (status 128 + the
// signal's number), after removing the temporary files being written, so
// that even then no half-written file is left.
#pragma once

// Blocks both signals in this thread and every thread started after, and
// starts the thread that takes them: called first thing in main.
void install_interrupt_handler();
void request_interrupt();
bool interrupt_requested();
void clear_interrupt();
