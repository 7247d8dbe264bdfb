// Ctrl-C (SIGINT) and SIGTERM ask the run to stop: the workers take no new
// file, the ones in hand are finished, and the run ends with what it did
// recorded. A second Ctrl-C ends the program at once (the default action).
#pragma once

void install_interrupt_handler();
void request_interrupt();
bool interrupt_requested();
void clear_interrupt();
