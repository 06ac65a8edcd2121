// The time each detector spends on a document's pages, with the page text
// extracted once beforehand, so that one slow detector shows apart from
// the engine's extraction: detector_bench FILE.pdf [ROUNDS]
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "detect/detectors.h"
#include "pdf/document.h"
#include "pdf/page_text.h"
#include "pdf/pdfium_search.h"

// The exit status is 2 for wrong usage and 1 for a failure in the engine, the document or a
// detector; each early return prints its message first through the comma operator.
int main(int argc, char** argv) {
  using namespace qm;
  if (argc < 2) return std::cerr << "usage: detector_bench FILE.pdf [ROUNDS]\n", 2;
  int rounds = argc > 2 ? std::stoi(argv[2]) : 5;
  if (auto ready = pdf::init_pdfium(); !ready) return std::cerr << ready.error() << "\n", 1;
  auto document = pdf::Document::open(argv[1]);
  if (!document) return std::cerr << document.error() << "\n", 1;
  std::vector<std::string> pages;
  // No page count is asked for: the loop ends at the first index that gives no page, so a page
  // that fails to load also ends the list.
  for (int index = 0;; ++index) {
    auto page = document->try_load_page(index);
    if (!page) break;
    auto text = pdf::page_text(*page);
    if (!text) return std::cerr << text.error() << "\n", 1;
    pages.push_back(std::move(text->text));
  }
  std::cout << pages.size() << " pages; milliseconds per pass over all of them, best of " << rounds
            << "\n";
  // Timed on its own, so that setup done inside this call stays out of the figures for the single
  // detectors.
  auto built = std::chrono::steady_clock::now();
  const auto& table = detect::detector_table();
  std::chrono::duration<double, std::milli> building = std::chrono::steady_clock::now() - built;
  std::cout << "building the detectors: " << building.count() << " ms\n";
  detect::MatchScratch scratch;
  for (const detect::Detector& detector : table) {
    // Starts above any real time, so the first round replaces it; the minimum is kept because
    // interruptions only add time.
    double best = 1e300;
    std::size_t found = 0;
    for (int round = 0; round < rounds; ++round) {
      // A fresh list each round keeps the count to one pass over the pages, not the sum of all
      // rounds.
      std::vector<detect::Span> spans;
      auto start = std::chrono::steady_clock::now();
      for (const std::string& text : pages) {
        auto searched = detector.find(text, scratch, spans);
        if (!searched) return std::cerr << searched.error() << "\n", 1;
      }
      std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
      best = std::min(best, took.count());
      found = spans.size();
    }
    std::cout << detector.name << "\t" << best << " ms\t" << found << " found\n";
  }
  return 0;
}
