// A production of several generated text documents, one page in ten
// redacted, at 200 dpi: through the command path ("command"), or only the
// work it cannot avoid, in one process ("floor"): rendering and encoding
// the redacted pages, importing the others. bench/produce.sh runs both
// beside a peer built from qpdf, pdftoppm and img2pdf.
#include <filesystem>
#include <iostream>
#include <string>

#include "commands/call_helper.h"
#include "commands/command_table.h"
#include "fixtures/pdf_writer.h"
#include "pdf/document.h"
#include "pdf/handles.h"
#include "pdf/jpeg.h"
#include "pdf/pdfium_search.h"
#include "pdf/render.h"
#include "platform/allocator_tuning.h"
#include "produce/raster_page.h"
#include "text_document.h"

namespace {

using namespace qm;
namespace fs = std::filesystem;

constexpr int kDpi = 200;

// Pages 0, 10, 20 and so on: a document of 25 pages has 3 redacted. Both modes ask this one
// function, so they redact the same pages and their times can be compared.
bool redacted(int page) {
  return page % 10 == 0;
}

// A directory is listed in no fixed order, so sorting gives every run the same sequence. It goes
// by text, which puts document-10 before document-2. The extension must match exactly, so a file
// ending in ".PDF" is passed over.
std::vector<fs::path> documents_in(const fs::path& folder) {
  std::vector<fs::path> documents;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".pdf") documents.push_back(entry.path());
  }
  std::sort(documents.begin(), documents.end());
  return documents;
}

int make_documents(const fs::path& folder, int count, int pages) {
  // Built once and written under each name, so all the documents have identical contents.
  std::string bytes =
      bench::text_document(pages, 10, "the quick brown fox jumps over the lazy dog 0123456789");
  for (int d = 1; d <= count; ++d) {
    testing::write_file(folder / ("document-" + std::to_string(d) + ".pdf"), bytes);
  }
  return 0;
}

// Opens each document only to learn its page count, then describes the whole production as one
// job, with the same stamp and resolution settings for every document.
Json job_for(const fs::path& folder, const fs::path& out) {
  Json docs = Json::array();
  for (const fs::path& path : documents_in(folder)) {
    auto document = pdf::Document::open(path.string());
    // A file that does not open is left out of the job, whereas floor() stops at it with an error.
    if (!document) continue;
    Json redactions = Json::array();
    for (int page = 0; page < document->page_count(); ++page) {
      // Pages without a redaction are not listed at all: 25 pages give entries for 0, 10 and 20
      // only.
      if (!redacted(page)) continue;
      redactions.push_back(
          {{"page", page},
           {"rects", Json::array({{{"x", 0.1}, {"y", 0.1}, {"w", 0.5}, {"h", 0.03}}})},
           {"label", "PII"}});
    }
    docs.push_back({{"path", path.string()}, {"redactions", redactions}});
  }
  return {{"docs", docs},
          {"bates",
           {{"enabled", true},
            {"prefix", "BENCH"},
            {"start", 1},
            {"digits", 6},
            {"position", "br"},
            {"size", 10},
            {"margin", 18},
            {"legend", "CONFIDENTIAL"}}},
          {"out_dir", out.string()},
          {"name_by_bates", true},
          {"dpi", kDpi}};
}

// Sends the whole production as a single "produce" call. Building the job, which opens every
// document once, is part of this process and so of any time measured around it.
int command(const fs::path& folder, const fs::path& out) {
  commands::Dispatcher dispatcher(commands::command_table(), 1);
  commands::CommandContext context;
  std::size_t events = 0;
  // The callback holds a reference to the local counter, so the counter has to outlive the call
  // that emits the events.
  context.emit = [&](std::string_view, const Json&) { ++events; };
  auto answer = testing::call(dispatcher, "produce", {{"job", job_for(folder, out)}}, context);
  if (!answer) return std::cerr << answer.error() << "\n", 1;
  std::cout << events << " pages produced\n";
  return 0;
}

// Nothing is written to disk: the imported pages go into an output document that is dropped
// unsaved, and of the encoded pages only the byte count is kept and printed.
int floor(const fs::path& folder) {
  const pdf::Pdfium& engine = pdf::pdfium();
  std::size_t jpeg_bytes = 0;
  for (const fs::path& path : documents_in(folder)) {
    auto source = pdf::Document::open(path.string());
    if (!source) return std::cerr << source.error() << "\n", 1;
    // Each source gets its own output document, which lives until the end of its iteration.
    pdf::DocumentHandle output(engine.call(&pdf::PdfiumApi::FPDF_CreateNewDocument));
    for (int index = 0; index < source->page_count(); ++index) {
      if (!redacted(index)) {
        // The address of the index with a count of 1 stands for an array of one page number, so a
        // single page is copied per call, without being rendered.
        engine.call(&pdf::PdfiumApi::FPDF_ImportPagesByIndex, output.get(), source->handle(),
                    &index, 1ul, index);
        continue;
      }
      auto page = source->load_page(index);
      if (!page) return std::cerr << page.error() << "\n", 1;
      // Page sizes are in points, 72 to the inch: a width of 612 points is 8.5 inches, so 1700
      // pixels at 200 dpi.
      auto picture = pdf::render_page(*page, pdf::round_to_int(page->width() / 72.0f * kDpi));
      if (!picture) return std::cerr << picture.error() << "\n", 1;
      // Takes the quality from the production code's own constant, so that a change there carries
      // over to this measurement.
      auto jpeg = pdf::encode_jpeg(*picture, produce::kProducedJpegQuality);
      if (!jpeg) return std::cerr << jpeg.error() << "\n", 1;
      jpeg_bytes += jpeg->size();
    }
  }
  std::cout << jpeg_bytes << " JPEG bytes\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before the arguments are read, so that both modes do their page work under the same
  // allocator settings.
  platform::tune_allocator_for_page_work();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "make-documents") {
    return make_documents(args[1], std::stoi(args[2]), std::stoi(args[3]));
  }
  // The two modes differ in their argument count because only "command" needs an output folder.
  bool usable =
      (args.size() == 3 && args[0] == "command") || (args.size() == 2 && args[0] == "floor");
  if (!usable) {
    std::cerr
        << "usage: produce_bench make-documents DIR COUNT PAGES | command DIR OUT | floor DIR\n";
    return 2;
  }
  // Generating documents has already returned above, so only the two measured modes start the
  // engine.
  if (auto ready = pdf::init_pdfium(); !ready) return std::cerr << ready.error() << "\n", 1;
  return args[0] == "command" ? command(args[1], args[2]) : floor(args[1]);
}
