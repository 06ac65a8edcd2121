// Reading a scanned page: our reading (render at 300 dpi, recognise) beside
// the tesseract command on the same page image, the recall of both
// resolutions against the page's known words, and the cost of laying a
// page's words back as an invisible text layer. bench/ocr.sh runs it.
//
//   ocr_bench make DIR          writes DIR/text.pdf, DIR/scan.pdf, DIR/page.pnm
//   ocr_bench read SCAN         reads page 0 once, as a new engine would
//   ocr_bench parts SCAN        the time of loading the model, drawing, recognising
//   ocr_bench recall TEXT SCAN  recall, detector hits and time at 200 and 300 dpi
//   ocr_bench layer SCAN RUNS   time and bytes of the invisible layer per page
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "fixtures/pdf_writer.h"
#include "ocr/detector_hits.h"
#include "ocr/grey_render.h"
#include "ocr/ocr.h"
#include "ocr/ocr_text.h"
#include "ocr/scan_fixture.h"
#include "ocr/shared_recognizer.h"
#include "pdf/document.h"
#include "pdf/invisible_text.h"
#include "pdf/page_commands.h"
#include "pdf/pdfium_search.h"
#include "pdf/render.h"
#include "pdf/save.h"
#include "text_document.h"

namespace {

using namespace qm;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kSentence = "reach jane.doe@example.com about SSN 123-45-6789 today.";

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int fail_with(const std::string& message) {
  std::cerr << message << "\n";
  return 1;
}

ocr::OcrOptions uncached(int dpi) {
  ocr::OcrOptions options;
  options.dpi = dpi;
  return options;  // no file digest: nothing is cached
}

// The page as the reading renders it, as binary PPM for the tesseract command.
Result<void> write_pnm(const std::string& scan, const fs::path& out) {
  auto document = pdf::Document::open(scan);
  if (!document) return fail(document.error());
  auto page = document->load_page(0);
  if (!page) return fail(page.error());
  auto image = pdf::render_page(*page, pdf::round_to_int(page->width() / 72.0f * ocr::kOcrDpi));
  if (!image) return fail(image.error());
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file << "P6\n" << image->width << " " << image->height << "\n255\n";
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      file.write(reinterpret_cast<const char*>(image->at(x, y)), 3);
    }
  }
  return {};
}

int make(const fs::path& folder) {
  fs::create_directories(folder);
  auto text = folder / "text.pdf";
  testing::write_file(text, bench::text_document(1, 11, kSentence));
  auto scan = folder / "scan.pdf";
  testing::write_file(scan, testing::scanned_copy(text.string(), 300));
  if (auto written = write_pnm(scan.string(), folder / "page.pnm"); !written) {
    return fail_with(written.error());
  }
  return 0;
}

// Reads page 0 once, as a new engine would, through the reading's entry point.
int read(const std::string& scan) {
  auto document = pdf::Document::open(scan);
  if (!document) return fail_with(document.error());
  auto words = ocr::ocr_page(*document, 0, uncached(ocr::kOcrDpi));
  if (!words) return fail_with(words.error());
  std::printf("%zu words\n", words->size());
  return 0;
}

// Where the time of a reading goes: loading the model, drawing the page,
// recognising it.
int parts(const std::string& scan) {
  auto document = pdf::Document::open(scan);
  if (!document) return fail_with(document.error());
  auto start = Clock::now();
  auto languages = ocr::installed_languages();
  double model = ms_since(start);
  if (!languages) return fail_with(languages.error());

  auto page = document->load_page(0).value();
  start = Clock::now();
  auto image = ocr::render_grey(page, pdf::round_to_int(page.width() / 72.0f * ocr::kOcrDpi));
  double render = ms_since(start);
  if (!image) return fail_with(image.error());
  start = Clock::now();
  auto read = ocr::recognize(image->view(), ocr::kOcrDpi, ocr::kDefaultLanguage);
  double recognise = ms_since(start);
  if (!read) return fail_with(read.error());
  std::printf("model %.0f ms, drawing %.0f ms, recognising %.0f ms\n", model, render, recognise);
  return 0;
}

int recall(const std::string& text, const std::string& scan) {
  auto truth = pdf::page_words(text, 0);
  if (!truth) return fail_with(truth.error());
  auto source = pdf::Document::open(text).value();
  auto truth_hits =
      testing::detector_hits(pdf::page_text(source.load_page(0).value()).value(), {"ssn", "email"});
  auto document = pdf::Document::open(scan);
  if (!document) return fail_with(document.error());
  (void)ocr::installed_languages();  // the model loads before the clock starts

  std::printf("| dpi | recall | words read / known | SSN and e-mail hits / known | ms |\n");
  std::printf("|---|---|---|---|---|\n");
  for (int dpi : {200, 300}) {
    auto start = Clock::now();
    auto read = ocr::ocr_page_text(*document, 0, uncached(dpi));
    double elapsed = ms_since(start);
    if (!read) return fail_with(read.error());
    auto words = pdf::split_words(*read);
    auto hits = testing::detector_hits(*read, {"ssn", "email"});
    std::printf("| %d | %.4f | %zu / %zu | %zu / %zu | %.0f |\n", dpi,
                testing::recall(*truth, words), words.size(), truth->size(), hits.size(),
                truth_hits.size(), elapsed);
  }
  return 0;
}

int layer(const std::string& scan, int runs) {
  auto bytes = std::ifstream(scan, std::ios::binary);
  std::string original((std::istreambuf_iterator<char>(bytes)), {});
  auto document = pdf::Document::open(scan);
  if (!document) return fail_with(document.error());
  auto words = ocr::ocr_page(*document, 0, uncached(ocr::kOcrDpi));
  if (!words) return fail_with(words.error());

  double total = 0;
  std::size_t grown = 0;
  for (int run = 0; run < runs; ++run) {
    auto copy = pdf::Document::open_bytes(original).value();
    auto page = copy.load_page(0).value();
    auto start = Clock::now();
    pdf::InvisibleText text(copy.handle());
    if (auto added = text.add(page.handle(), *words); !added) return fail_with(added.error());
    pdf::pdfium().call(&pdf::PdfiumApi::FPDFPage_GenerateContent, page.handle());
    total += ms_since(start);
    auto saved = pdf::save_document(copy.handle());
    if (!saved) return fail_with(saved.error());
    grown = saved->size() - original.size();
  }
  std::printf("%zu words: %.2f ms per page (%.3f ms per word), %zu bytes added\n", words->size(),
              total / runs, total / runs / static_cast<double>(words->size()), grown);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (auto bound = pdf::init_pdfium(); !bound) return fail_with(bound.error());
  if (args.size() == 2 && args[0] == "make") return make(args[1]);
  if (args.size() == 2 && args[0] == "read") return read(args[1]);
  if (args.size() == 2 && args[0] == "parts") return parts(args[1]);
  if (args.size() == 3 && args[0] == "recall") return recall(args[1], args[2]);
  if (args.size() == 3 && args[0] == "layer") return layer(args[1], std::stoi(args[2]));
  return fail_with(
      "usage: ocr_bench make DIR | read SCAN | parts SCAN | recall TEXT SCAN | layer SCAN RUNS");
}
