// GDAL's network file systems as names spell them, for the programs that
// keep GDAL off the network unless asked. Text work only: no GDAL call.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace gdal_network {

// The prefixes of GDAL's network file systems, streaming variants included.
inline constexpr const char* kPrefixes[] = {"/vsicurl/",
                                            "/vsicurl_streaming/",
                                            "/vsis3/",
                                            "/vsis3_streaming/",
                                            "/vsigs/",
                                            "/vsigs_streaming/",
                                            "/vsiaz/",
                                            "/vsiaz_streaming/",
                                            "/vsiadls/",
                                            "/vsioss/",
                                            "/vsioss_streaming/",
                                            "/vsiswift/",
                                            "/vsiswift_streaming/",
                                            "/vsiwebhdfs/",
                                            "/vsihdfs/",
                                            "/vsicurl?"};

// Whether a name reaches the network: one of those file systems anywhere in
// it (inside a /vsizip/ path too), in any case, or a URL.
inline bool names_network(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.find("://") != std::string::npos) return true;
  return std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                     [&](const char* prefix) { return lower.find(prefix) != std::string::npos; });
}

}  // namespace gdal_network
