/*
 * Builds production jobs, runs them in the test's own process and turns a page of the resulting
 * PDF into plain measurements. A job goes through produce_here to a report, whose output path
 * read_produced_page opens to collect text, picture and annotation count. word_boxes and
 * ink_right_end then work on that collected page alone and answer in points.
 */
#include "produce/produced_file.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <sstream>

#include "pdf/document.h"
#include "pdf/pdfium.h"
#include "produce/in_process_runner.h"

namespace qm::testing {

// Each document starts without redactions; tests add them by index, and can switch stamping on
// without filling in the other Bates fields.
produce::Job job_for(const std::vector<std::string>& paths, const std::filesystem::path& out_dir) {
  produce::Job job;
  for (const std::string& path : paths) job.docs.push_back({path, {}});
  job.bates.enabled = false;
  job.bates.prefix = "DOC";
  job.bates.start = 1;
  job.bates.digits = 6;
  job.bates.position = "br";
  job.bates.size = 10;
  job.bates.margin = 18;
  job.out_dir = out_dir.string();
  job.dpi = 100;
  return job;
}

Outcome<state::Report> produce_job(const produce::Job& job,
                                   std::vector<produce::ProgressEvent>* events) {
  // Events are appended without a lock, so calls to this sink must not overlap.
  return produce_here(job, [&](const produce::ProgressEvent& event) {
    if (events != nullptr) events->push_back(event);
  });
}

Outcome<state::Report> produce_here(const produce::Job& job, const produce::ProgressSink& progress,
                                    std::stop_token stop,
                                    std::chrono::system_clock::time_point started) {
  produce::InProcessRunner runner;
  return produce::produce_job(runner, job, progress, std::move(stop), started);
}

// The index counts from 0, and a failure to open, load, read or render gives the same nullopt.
std::optional<ProducedPage> read_produced_page(const std::string& path, int index,
                                               int pixels_per_point) {
  auto document = pdf::Document::open(path);
  if (!document) return std::nullopt;
  auto page = document->load_page(index);
  if (!page) return std::nullopt;
  auto text = pdf::page_text(*page);
  auto picture = pdf::render_page(*page, pdf::round_to_int(page->width() * pixels_per_point));
  if (!text || !picture) return std::nullopt;
  ProducedPage out;
  out.width = page->width();
  out.height = page->height();
  out.annotations = pdf::pdfium().call(&pdf::PdfiumApi::FPDFPage_GetAnnotCount, page->handle());
  out.text = std::move(*text);
  out.picture = std::move(*picture);
  out.pixels_per_point = pixels_per_point;
  return out;
}

float ink_right_end(const ProducedPage& page, float top, float bottom) {
  const pdf::RgbImage& picture = page.picture;
  // The band is cut to the picture, and the extra row at the end takes in a row it only partly
  // covers.
  int first_row = std::max(0, static_cast<int>(top * page.pixels_per_point));
  int last_row = std::min(picture.height, static_cast<int>(bottom * page.pixels_per_point) + 1);
  for (int x = picture.width - 1; x >= 0; --x) {
    for (int y = first_row; y < last_row; ++y) {
      const std::uint8_t* p = picture.at(x, y);
      if (p[0] < 128 && p[1] < 128 && p[2] < 128) {
        // Adding 1 gives the right edge of the pixel: column 2375 at 4 pixels per point ends at
        // 594.
        return static_cast<float>(x + 1) / static_cast<float>(page.pixels_per_point);
      }
    }
  }
  return 0;
}

std::vector<pdf::Rect> word_boxes(const ProducedPage& page, const std::string& word) {
  std::vector<pdf::Rect> boxes;
  auto at = page.text.text.find(word);
  if (at == std::string::npos) return boxes;
  for (const pdf::TextChar& c : pdf::chars_in(page.text, at, at + word.size())) {
    // Characters without a box are skipped, so the list can be shorter than the word.
    if (!c.has_box) continue;
    boxes.push_back(
        {c.box.x * page.width, c.box.y * page.height, c.box.w * page.width, c.box.h * page.height});
  }
  return boxes;
}

// A file that cannot be opened reads as an empty string.
std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::chrono::system_clock::time_point at_0905() {
  std::tm local{};
  local.tm_year = 2024 - 1900;
  // Months count from 0, so 2 is March.
  local.tm_mon = 2;
  local.tm_mday = 7;
  local.tm_hour = 9;
  local.tm_min = 5;
  // A negative value lets mktime work out whether daylight saving time applies.
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

}  // namespace qm::testing
