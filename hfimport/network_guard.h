// No network unless the user names it. GDAL reaches the network through
// its network file systems (/vsicurl/, /vsis3/, ...: a VRT, a nested VRT
// or an archive can name one as a source) and through its HTTP fetch (the
// drivers that speak a web protocol). The guard stands in front of both,
// for every path GDAL opens at any depth: a network path is read only when
// it is the raster named on the command line with --allow-network (and its
// side files: .aux.xml, .ovr, ...); any other is refused and remembered, so
// that the run ends with a message instead of cells GDAL made up.
#pragma once

#include <string>

namespace hfimport {

// Whether a name given on the command line is a network path: one of
// GDAL's network file systems, anywhere in a chain (/vsizip//vsicurl/...),
// or a URL (http://, https://, ftp://), also inside a driver's connection
// string.
bool is_network_path(const std::string& name);

// Puts the guard in place (once per process) and sets what this run may
// read from the network: `allowed`, or nothing when it is "". Forgets the
// paths refused before.
void guard_network(const std::string& allowed);

// Why a source that a raster names (a VRT's SourceFilename) is not read,
// or "" when it may be: a URL or a network file system (a DAP URL too), a
// server's connection string (a database, a web map service). A raster
// fetched from the network (`fetched`) may name no source at all: only the
// one named on the command line is fetched.
std::string source_refusal(const std::string& source, bool fetched);

// The first network path refused since guard_network, or "".
std::string refused_network_path();

}  // namespace hfimport
