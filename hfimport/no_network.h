// The last line behind the network guard, for the program alone: the
// kernel refuses the process any Internet socket, so that a library GDAL
// hands a path to (a driver's own network client) cannot connect either.
// Not for in-process callers: it stays for the rest of the thread's life.
#pragma once

namespace hfimport {

// Unless the command line allows the network (or asks for help, version or
// nothing valid), the calling thread and the threads it starts may open no
// AF_INET or AF_INET6 socket from now on. Best effort: where the kernel
// cannot do it, the network guard alone stands.
void refuse_internet_sockets_unless_allowed(int argc, char** argv);

}  // namespace hfimport
