// Which names on the command line are network paths, which sources a
// raster may name, and which fetches a web driver may make. (That GDAL
// makes no connection on a raster's say-so is tested by whole runs.)
#include "network_guard.h"

#include <arpa/inet.h>
#include <cpl_http.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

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

// A port of the loopback that nothing listens on: a connection there is
// refused at once, without traffic anywhere else.
int closed_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

// With the network allowed, a web driver's fetch goes through only for the
// URL named on the command line (its query aside); any other is refused
// before it connects, on the importing thread and on any other of GDAL's.
TEST(NetworkGuard, OnlyTheNamedUrlIsFetched) {
  int port = closed_port();
  ASSERT_GT(port, 0);
  const std::string named = "WMS:http://127.0.0.1:" + std::to_string(port) + "/wms?layers=dem";
  const std::string other = "http://127.0.0.1:" + std::to_string(port) + "/elsewhere?x=1";
  const std::string same = "http://127.0.0.1:" + std::to_string(port) + "/wms?request=GetMap";
  for (bool other_thread : {false, true}) {
    SCOPED_TRACE(other_thread ? "another thread" : "the importing thread");
    auto fetch = [&](const std::string& url) {
      std::string said = "(no result)";
      auto on_the_thread = [&] {
        CPLPushErrorHandler(CPLQuietErrorHandler);  // the refused connection's message
        CPLHTTPResult* result = CPLHTTPFetch(url.c_str(), nullptr);
        CPLPopErrorHandler();
        if (result != nullptr) said = result->pszErrBuf == nullptr ? "" : result->pszErrBuf;
        CPLHTTPDestroyResult(result);
      };
      if (other_thread) {
        std::thread(on_the_thread).join();
      } else {
        on_the_thread();
      }
      return said;
    };
    guard_network(named);
    EXPECT_EQ(fetch(other), "a network path, not read");
    EXPECT_EQ(refused_network_path(), other);
    guard_network(named);
    std::string tried = fetch(same);
    EXPECT_NE(tried, "a network path, not read");
    EXPECT_NE(tried, "(no result)");
    EXPECT_NE(tried, "");  // nothing listens there: the connection itself failed
    EXPECT_EQ(refused_network_path(), "");
    guard_network("");
    EXPECT_EQ(fetch(same), "a network path, not read");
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
