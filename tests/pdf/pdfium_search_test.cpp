/*
 * Tests which folder the PDF engine is taken from and what a failed load reports. Choosing only
 * looks for a file of the given name, while binding really loads it, so the cases cover the choice
 * alone, the two together, and binding by name. The made-up library names keep an engine installed
 * on the machine from satisfying the failure cases.
 */
#include "pdf/pdfium_search.h"

#include <gtest/gtest.h>

#include "fixtures/pdf_writer.h"

namespace qm::pdf {
namespace {

using testing::fresh_folder;
using testing::write_file;

TEST(EngineSearch, TheFirstFolderHoldingTheLibraryWins) {
  auto root = fresh_folder("engine-search");
  auto installed = root / "lib" / "quillmarch";
  auto beside_exe = root / "bin";
  auto source = root / "resources";
  for (const auto& folder : {installed, beside_exe, source})
    std::filesystem::create_directories(folder);

  PdfiumLocation location{{installed, beside_exe, source}, "libengine.so"};
  EXPECT_EQ(choose_pdfium_folder(location), std::nullopt);

  // The file appears in the last folder first, so each later write must move the answer one folder
  // forward: resources, then bin, then lib/quillmarch.
  write_file(source / "libengine.so", "x");
  EXPECT_EQ(choose_pdfium_folder(location), source);
  write_file(beside_exe / "libengine.so", "x");
  EXPECT_EQ(choose_pdfium_folder(location), beside_exe);
  write_file(installed / "libengine.so", "x");
  EXPECT_EQ(choose_pdfium_folder(location), installed);
}

TEST(EngineSearch, NothingToBindIsReportedWithTheReason) {
  auto root = fresh_folder("engine-none");
  PdfiumLocation location{{root}, "libquillmarch-no-such-engine.so"};
  auto bound = find_and_bind_pdfium(location);
  ASSERT_FALSE(bound);
  EXPECT_TRUE(bound.error().starts_with("Could not load the PDF engine: ")) << bound.error();
  EXPECT_NE(bound.error().find("libquillmarch-no-such-engine.so"), std::string::npos);
}

TEST(EngineSearch, ABrokenFileInTheChosenFolderFallsBackToTheSystemSearch) {
  auto root = fresh_folder("engine-broken");
  write_file(root / "libquillmarch-broken.so", "not a library");
  auto bound = find_and_bind_pdfium({{root}, "libquillmarch-broken.so"});
  // The loader uses the text checked below for a file it cannot find. A file it finds but cannot
  // read as a library gets another message, so the wording tells the two attempts apart.
  ASSERT_FALSE(bound);
  // The reason is the last attempt's: the bare name through the system search.
  EXPECT_NE(bound.error().find("cannot open shared object file"), std::string::npos)
      << bound.error();
}

TEST(EngineSearch, ALibraryMissingAnEntryPointDoesNotBind) {
  // The C library loads fine but exports none of the engine's entry points.
  auto bound = bind_library("libc.so.6");
  ASSERT_FALSE(bound);
  EXPECT_NE(bound.error().find("does not export FPDF_InitLibraryWithConfig"), std::string::npos)
      << bound.error();
}

TEST(EngineSearch, TheRealEngineBindsFromTheDefaultLocation) {
  auto folder = choose_pdfium_folder(default_pdfium_location());
  // The folder is dereferenced on the next line, so an empty answer has to end the test here.
  ASSERT_TRUE(folder.has_value());
  EXPECT_TRUE(bind_library((*folder / "libpdfium.so").string()));
  EXPECT_TRUE(pdfium_installed());
}

}  // namespace
}  // namespace qm::pdf
