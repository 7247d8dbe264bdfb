// The exit statuses. Every failure ends the run with status 1: a bad line
// or empty input where it is found, a failed write (hf_format::WriteFailure)
// in run_elevmap.
//
// Message texts and statuses are part of the program's interface (README
// status table, manual page), odd ones included: help text with status 1.
// Tests pin every one; change none of them lightly.
#pragma once

constexpr int kStatusSuccess = 0;  // end of input reached, every height written
constexpr int kStatusFailure = 1;  // help text, empty input, a bad line or a failed write
