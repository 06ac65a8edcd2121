// The cost of telling hidden text from shown text (pdf::page_ink) beside
// the text extraction every page pays anyway: on each page of a document
// given on the command line (the 117-page thesis: nothing there to draw),
// and on one-page files of each hidden construction, which are drawn.
// Usage: hidden_text_bench DOCUMENT.pdf [document]

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/hidden_text_pdfs.h"
#include "pdf/document.h"
#include "pdf/hidden_text.h"
#include "pdf/page_text.h"
#include "pdf/pdfium_search.h"

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

struct Cost {
  double text_ms = 0;
  double ink_ms = 0;
  int pages = 0;
  int drawn = 0;
};

// Each page loaded once, its text extracted and its ink analysed, `rounds` times.
Cost measure(const qm::pdf::Document& document, int rounds) {
  Cost cost;
  for (int round = 0; round < rounds; ++round) {
    for (int index = 0; index < document.page_count(); ++index) {
      auto page = document.load_page(index);
      if (!page) continue;
      auto start = Clock::now();
      auto text = qm::pdf::page_text(*page);
      auto extracted = Clock::now();
      if (!text) continue;
      auto ink = qm::pdf::page_ink(page->handle(), *text);
      auto analysed = Clock::now();
      cost.text_ms += milliseconds(extracted - start);
      cost.ink_ms += milliseconds(analysed - extracted);
      ++cost.pages;
      if (ink && ink->drawn) ++cost.drawn;
    }
  }
  return cost;
}

void report(const char* what, const Cost& cost) {
  std::printf(
      "%-22s %5d pages  %4d drawn  text %8.3f ms/page  hidden-text check %8.3f ms/page"
      "  (%.1f%% of the text's cost)\n",
      what, cost.pages, cost.drawn, cost.text_ms / cost.pages, cost.ink_ms / cost.pages,
      100 * cost.ink_ms / cost.text_ms);
}

}  // namespace

int main(int argc, char** argv) {
  // A second argument "document" measures the document alone (for a profiler).
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: hidden_text_bench DOCUMENT.pdf [document]\n");
    return 2;
  }
  if (auto ready = qm::pdf::init_pdfium(); !ready) {
    std::fprintf(stderr, "%s\n", ready.error().c_str());
    return 1;
  }
  auto document = qm::pdf::Document::open(argv[1]);
  if (!document) {
    std::fprintf(stderr, "%s\n", document.error().c_str());
    return 1;
  }
  measure(*document, 1);  // warm the caches
  report("document", measure(*document, 3));
  if (argc == 3) return 0;

  using qm::testing::HiddenConstruction;
  const std::pair<HiddenConstruction, const char*> constructions[] = {
      {HiddenConstruction::Type3Offset, "type3 offset page"},
      {HiddenConstruction::OffLayer, "off layer page"},
      {HiddenConstruction::ClippedAway, "clipped away page"},
      {HiddenConstruction::PaintedOver, "painted over page"},
      {HiddenConstruction::OutsideCrop, "outside crop page"}};
  for (auto [construction, name] : constructions) {
    auto one = qm::pdf::Document::open_bytes(qm::testing::hidden_text_pdf(construction).bytes);
    if (!one) return 1;
    measure(*one, 3);
    report(name, measure(*one, 50));
  }
  return 0;
}
