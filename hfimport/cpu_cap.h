// A processor-time cap for the program (not for in-process callers: it
// stays for the life of the process). A raster that makes GDAL loop or
// grind (a crafted compression, a huge resampling) ends with a message and
// status 1 instead of holding the machine: "hfimport: RASTER: the import
// took more than N s of processor time", the words meshimport's import
// child uses.
#pragma once

namespace hfimport {

// Caps the process at the command line's --cpu-limit (its default unless
// given; 0: none) when it asks for an import. Best effort: where the limit
// cannot be set the run is uncapped.
void cap_processor_time(int argc, char** argv);

}  // namespace hfimport
