// hfinfo: describes, previews and exports a .hf height field.
#include <csignal>
#include <cstdio>

#include "hfinfo.h"

int main(int argc, char** argv) {
  // Past a file size limit a write fails (EFBIG) like one on a full disk,
  // instead of ending the process before it can remove what it staged.
  std::signal(SIGXFSZ, SIG_IGN);
  return hfinfo_main(argc, argv, stdout, stderr);
}
