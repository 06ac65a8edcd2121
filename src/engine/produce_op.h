#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine_ops.h"
#include "engine/production_ops.h"
#include "produce/job.h"

namespace qm::engine {

// Where a production is, worked out from its progress events, which count
// finished pages over the whole job: the document and page it builds next.
class ProductionPlaces {
 public:
  // Opens each document once to count its pages; one that cannot be opened
  // counts none (the production itself then fails on it with its reason).
  explicit ProductionPlaces(const produce::Job& job);
  // From page counts, for documents named by their final path component.
  ProductionPlaces(std::vector<std::string> paths, std::vector<std::uint32_t> page_counts);

  WorkPlace first() const;
  // After the page the event reports finished. Past a document's last page
  // the place is the next document with pages; past the job's last page it
  // stays on that page.
  WorkPlace after(const produce::ProgressEvent& event) const;

 private:
  std::vector<std::string> names_;
  std::vector<std::uint32_t> pages_;
};

// {job} → the production's report, with the place and the progress event
// after every page. The job must name its output folder: the engine does
// not read the app's settings. A cancelled production stops before its
// next page.
Result<OpOutput> run_produce(const OpInput& input, OpContext& context);

}  // namespace qm::engine
