#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pdf/page_text.h"
#include "pdf/render.h"
#include "produce/job.h"
#include "produce/production.h"
#include "state/records.h"
#include "util/result.h"

namespace qm::testing {

// A fixed start, 2024-03-07 09:05 local time, so folder names do not
// depend on when a test runs ("Production 2024-03-07 0905").
std::chrono::system_clock::time_point at_0905();

// A job over the given files with Bates off, output in `out_dir`, 100 dpi.
produce::Job job_for(const std::vector<std::string>& paths, const std::filesystem::path& out_dir);

// Runs the job in this process and answers its report, collecting the
// progress events.
Outcome<state::Report> produce_job(const produce::Job& job,
                                   std::vector<produce::ProgressEvent>* events = nullptr);

// Runs the job in this process, as produce::produce_job does with any runner.
Outcome<state::Report> produce_here(
    const produce::Job& job, const produce::ProgressSink& progress = {}, std::stop_token stop = {},
    std::chrono::system_clock::time_point started = std::chrono::system_clock::now());

// What a produced PDF holds, read back through the engine.
struct ProducedPage {
  float width = 0, height = 0;  // points, as displayed
  int annotations = 0;
  pdf::PageText text;
  pdf::RgbImage picture;  // rendered `pixels_per_point` px per point
  int pixels_per_point = 1;
};
std::optional<ProducedPage> read_produced_page(const std::string& path, int index,
                                               int pixels_per_point = 1);

// Where the ink of the band [top, bottom) (points from the top) ends on the
// right, in points from the left edge; 0 when the band is blank.
float ink_right_end(const ProducedPage& page, float top, float bottom);

// The boxes of the characters of the first occurrence of `word` on the page,
// in points from the top-left corner of the page as displayed.
std::vector<pdf::Rect> word_boxes(const ProducedPage& page, const std::string& word);

std::string read_bytes(const std::filesystem::path& path);

}  // namespace qm::testing
