// What a GDAL driver writes straight to descriptor 2 while hfinfo exports
// through it comes out as hfinfo's messages, before the failure it led to.
// With --quiet it does not, and hfinfo's own failure still does. The
// driver here is one of the test's own that only complains and fails.
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "hfinfo_test_support.h"

namespace {

GDALDataset* complain_and_fail(const char*, GDALDataset*, int, char**, GDALProgressFunc, void*) {
  const char text[] = "Warning 1: a driver's own\nHDF5-DIAG: and a library's\n";
  if (::write(STDERR_FILENO, text, sizeof text - 1) < 0) return nullptr;
  return nullptr;
}

// Registers the complaining driver once for the test process.
void register_complaining_driver() {
  if (GDALGetDriverCount() == 0) GDALAllRegister();
  if (GDALGetDriverByName("Complaining") != nullptr) return;
  auto* driver = new GDALDriver();  // owned by GDAL's driver manager from here on
  driver->SetDescription("Complaining");
  driver->SetMetadataItem(GDAL_DCAP_RASTER, "YES");
  driver->SetMetadataItem(GDAL_DCAP_CREATECOPY, "YES");
  driver->SetMetadataItem(GDAL_DMD_CREATIONDATATYPES, "Float32");
  driver->pfnCreateCopy = complain_and_fail;
  GetGDALDriverManager()->RegisterDriver(driver);
}

TEST(LibraryText, PassedOnAsHfinfosMessagesUnlessQuiet) {
  register_complaining_driver();
  ScratchDirectory scratch;
  ASSERT_TRUE(scratch.ok());
  std::string file = scratch.write("a.hf", hf_grid(2, [](int x, int y) { return x + y; }));
  std::string out = scratch.path() + "/out.x";
  std::vector<std::string> args = {"--export", out, "--format", "Complaining", "--lossy", file};
  RunResult said = run(args);
  EXPECT_EQ(said.status, kStatusFailure);
  std::string caught = "hfinfo: " + file + ": warning: a driver's own\nhfinfo: " + file +
                       ": HDF5-DIAG: and a library's\nhfinfo: " + out + ": ";
  EXPECT_EQ(said.err.rfind(caught, 0), 0u) << said.err;

  args.insert(args.begin(), "--quiet");
  RunResult quiet = run(args);
  EXPECT_EQ(quiet.status, kStatusFailure);
  // hfinfo's own failure alone, on one line.
  EXPECT_EQ(quiet.err.rfind("hfinfo: " + out + ": ", 0), 0u) << quiet.err;
  EXPECT_EQ(quiet.err.find('\n'), quiet.err.size() - 1) << quiet.err;
}

}  // namespace
