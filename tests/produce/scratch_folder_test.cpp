#include "produce/scratch_folder.h"

#include <gtest/gtest.h>

#include "fixtures/pdf_writer.h"
#include "produce/incomplete_marker.h"

namespace qm::produce {
namespace {

namespace fs = std::filesystem;

// Batches a killed production left are swept; those of a production still
// running (its lock held) and anything in a finished folder stay.
TEST(ScratchFolder, OnlyBatchesNoProductionHoldsAreSwept) {
  auto root = testing::fresh_folder("scratch-sweep");
  auto unfinished = root / "Production 2026-12-19 1000";
  auto finished = root / "Production 2026-12-19 0900";
  fs::create_directories(unfinished);
  fs::create_directories(finished);
  testing::write_file(unfinished / kIncompleteMarkerName, "unfinished");

  auto running = ScratchFolder::create(unfinished);
  ASSERT_TRUE(running) << running.error();
  testing::write_file(running->path() / "0-0.pdf", "batch");
  const fs::path left = unfinished / ".pages-Left01";  // as a kill leaves it: no lock held
  testing::write_file(left / "0-0.pdf", "batch");
  const fs::path kept = finished / ".pages-Other1";
  fs::create_directories(kept);

  sweep_abandoned_scratch(root);
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(running->path() / "0-0.pdf"));
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_TRUE(fs::exists(unfinished / kIncompleteMarkerName));

  // Its owner gone, the running production's folder goes with it.
  fs::path path = running->path();
  { auto done = std::move(*running); }
  EXPECT_FALSE(fs::exists(path));
  sweep_abandoned_scratch(root / "missing");  // nothing to sweep, nothing fails
}

}  // namespace
}  // namespace qm::produce
