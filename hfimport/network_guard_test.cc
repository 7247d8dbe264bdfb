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

// A VRT's sources: servers and network paths never; with the VRT itself
// fetched, nothing at all, a local file least of all.
TEST(NetworkGuard, SourcesThatARasterNames) {
  for (const char* source :
       {"PG:dbname=dem host=db", "MySQL:dem,user=x", "WMS:http://h/wms?layers=x",
        "WCS:http://h/wcs", "ODBC:dsn", "DAAS:https://h/x"}) {
    EXPECT_EQ(source_refusal(source, false),
              std::string("it names ") + source + ", a server's connection string; not read");
  }
  for (const char* source :
       {"/vsicurl?url=http%3A%2F%2Fh%2Fdem.tif", "NETCDF:\"http://h/dap/dem.nc\":z",
        "https://h/dem.tif", "/vsis3/b/dem.tif"}) {
    EXPECT_EQ(source_refusal(source, false).rfind("it names a network path (", 0), 0u) << source;
  }
  EXPECT_EQ(source_refusal("dem.tif", false), "");
  EXPECT_EQ(source_refusal("/vsizip/dem.zip/dem.tif", false), "");
  for (const char* source : {"dem.tif", "/etc/passwd", "/vsicurl/http://h/other.tif"}) {
    EXPECT_EQ(source_refusal(source, true),
              std::string("it names ") + source +
                  "; with --allow-network only the raster named on the command line is "
                  "fetched, not the sources it names");
  }
}

}  // namespace

}  // namespace hfimport
