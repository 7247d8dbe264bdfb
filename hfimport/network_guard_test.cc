// Which names on the command line are network paths. (That GDAL makes no
// connection on a raster's say-so is tested by whole runs.)
#include "network_guard.h"

#include <gtest/gtest.h>

namespace hfimport {

namespace {

TEST(NetworkGuard, NetworkPathsAnywhereInAName) {
  for (const char* name :
       {"http://example.org/dem.tif", "HTTPS://example.org/dem.tif", "ftp://example.org/a.asc",
        "/vsicurl/http://example.org/dem.tif", "/vsis3/bucket/dem.tif", "/vsigs/b/dem.tif",
        "/vsiaz/c/dem.tif", "/vsiadls/c/dem.tif", "/vsioss/b/dem.tif", "/vsiswift/c/dem.tif",
        "/vsiwebhdfs/http://h/dem.tif", "/vsicurl_streaming/http://h/dem.tif",
        "/vsizip//vsicurl/http://h/a.zip/dem.tif", "/vsicurl?url=http%3A%2F%2Fh%2Fdem.tif",
        "WMS:https://example.org/wms"}) {
    EXPECT_TRUE(is_network_path(name)) << name;
  }
  for (const char* name : {"dem.tif", "/vsizip/local.zip/dem.tif", "/vsimem/dem.tif",
                           "http_dump/dem.tif", "./vsi/dem.tif"}) {
    EXPECT_FALSE(is_network_path(name)) << name;
  }
}

}  // namespace

}  // namespace hfimport
