/*
 * Runs final_component over a table of paths and compares the names it gives.
 */
#include "util/path_name.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(FinalComponent, NamesTheLastComponentOrNothing) {
  struct Case {
    const char* path;
    const char* name;
  };
  // A trailing slash or "/." is passed over, while "..", the root and an empty path give no name.
  const Case cases[] = {
      {"/home/ann/Case 12/report.pdf", "report.pdf"},
      {"relative/dir/a.pdf", "a.pdf"},
      {"a.pdf", "a.pdf"},
      {"/docs/folder/", "folder"},
      {"/docs/folder/.", "folder"},
      {"/docs/..", ""},
      {"..", ""},
      {"/", ""},
      {"", ""},
      {".", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(final_component(c.path), c.name) << c.path;
}

}  // namespace
}  // namespace qm
