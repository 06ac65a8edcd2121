#include "detect/kinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "detect/covered_text.h"
#include "detect/detectors.h"
#include "detect/hidden_hits.h"
#include "detect/names/person_names.h"

namespace qm::detect {
namespace {

// The page offers and names the kinds of the shared list; each needs a
// detector here (the table's, the covered and hidden text checks or the names), and a
// detector of no listed kind could never be asked for.
TEST(Kinds, EveryKindOfferedIsFoundByADetectorAndEveryDetectorIsOffered) {
  std::vector<std::string> detected;
  for (const Detector& detector : detector_table()) detected.emplace_back(detector.name);
  detected.emplace_back(kCoveredKind);
  detected.emplace_back(kHiddenKind);
  detected.emplace_back(names::kNameKind);
  std::vector<std::string> offered(kKinds.begin(), kKinds.end());
  std::sort(detected.begin(), detected.end());
  std::sort(offered.begin(), offered.end());
  EXPECT_EQ(offered, detected);
}

}  // namespace
}  // namespace qm::detect
