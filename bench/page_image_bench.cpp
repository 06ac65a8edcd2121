// Renders every page of a document to JPEG at one width, either through the
// command path (dispatcher, worker pool, document opened per call) or at the
// floor: engine render and TurboJPEG encode and nothing else, with the
// document opened once ("floor") or once per page as every call must
// ("floor-reopen"). hyperfine runs them beside the peers: bench/page_image.sh.
#include <turbojpeg.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "commands/call_helper.h"
#include "commands/command_table.h"
#include "fixtures/pdf_writer.h"
#include "pdf/doc_info.h"
#include "pdf/document.h"
#include "pdf/pdfium_search.h"
#include "platform/allocator_tuning.h"
#include "text_document.h"

namespace {

using namespace qm;

// Writes out/p{index}.jpg.
void write(const std::filesystem::path& out_dir, std::size_t index, const unsigned char* data,
           std::size_t size) {
  char name[32];
  // The longest name fits: 1 letter, up to 20 digits of a 64-bit index, 4 characters of extension
  // and the closing zero make 26 bytes of 32.
  std::snprintf(name, sizeof name, "p%zu.jpg", index);
  std::ofstream out(out_dir / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A text-dense document: 45 lines of 11-point text per US-letter page.
int make_document(const std::string& path, int pages) {
  testing::write_file(
      path,
      bench::text_document(
          pages, 11, "The parties agree that the records listed in Schedule B are produced."));
  return 0;
}

// The document information supplies only the number of pages; each page is then a separate
// "page_image" call that carries the path again, one after the other.
int command_path(const std::string& path, int width, const std::filesystem::path& out) {
  commands::Dispatcher dispatcher(commands::command_table(), commands::kWorkerThreads);
  auto info = pdf::doc_info(path);
  if (!info) return std::cerr << info.error() << "\n", 1;
  for (std::size_t page = 0; page < info->pages.size(); ++page) {
    Json args = Json::object();
    args["path"] = path;
    args["page"] = page;
    args["width"] = width;
    auto answer = testing::call(dispatcher, "page_image", args);
    if (!answer) return std::cerr << answer.error() << "\n", 1;
    // This refers to bytes held by the answer, so they must be written out before the iteration
    // ends.
    const auto& jpeg = std::get<commands::Bytes>(*answer);
    write(out, page, jpeg.data(), jpeg.size());
  }
  return 0;
}

// The difference between the two modes is the price of opening the document for each page, which
// the command path also pays.
enum class Reopen { Never, EveryPage };

int render_floor(const std::string& path, int width, const std::filesystem::path& out,
                 Reopen reopen) {
  using pdf::PdfiumApi;
  const auto& engine = pdf::pdfium();
  auto document = pdf::Document::open(path);
  if (!document) return std::cerr << document.error() << "\n", 1;
  tjhandle encoder = tjInitCompress();
  // Read once from the first opening; the reopening mode relies on the file staying the same
  // during the run.
  int count = document->page_count();
  for (int index = 0; index < count; ++index) {
    // The page and bitmap of the previous round are locals of the loop body, so they are gone
    // before the document they came from is replaced.
    if (reopen == Reopen::EveryPage) document = pdf::Document::open(path);
    auto page = document->load_page(index);
    if (!page) return 1;
    // Keeps the page's proportions, and adding 0.5 rounds to the nearest pixel: a page of 612 by
    // 792 points at width 1000 gives 1294.1, so 1294.
    int height = static_cast<int>(page->height() * width / page->width() + 0.5f);
    // The null buffer leaves the pixel memory to the engine, which is why the row length is asked
    // for below instead of being worked out from the width.
    pdf::BitmapHandle bitmap(
        engine.call(&PdfiumApi::FPDFBitmap_CreateEx, width, height, 4, nullptr, 0));
    // Rendering paints only what the page itself draws, so the bitmap needs an opaque white ground
    // first.
    engine.call(&PdfiumApi::FPDFBitmap_FillRect, bitmap.get(), 0, 0, width, height, 0xFFFFFFFFu);
    // The flags here and the encoder's TJPF_RGBX must agree on the order of the colour bytes:
    // change one alone and red and blue trade places.
    engine.call(&PdfiumApi::FPDF_RenderPageBitmap, bitmap.get(), page->handle(), 0, 0, width,
                height, 0, 0x11);
    auto* pixels =
        static_cast<unsigned char*>(engine.call(&PdfiumApi::FPDFBitmap_GetBuffer, bitmap.get()));
    int stride = engine.call(&PdfiumApi::FPDFBitmap_GetStride, bitmap.get());
    // A null pointer with size 0 makes TurboJPEG allocate the output itself. That buffer has to go
    // back through tjFree, once per page, and the pointer starts at null again for the next one.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(encoder, pixels, width, stride, height, TJPF_RGBX, &jpeg, &size, TJSAMP_420, 82, 0);
    write(out, static_cast<std::size_t>(index), jpeg, size);
    tjFree(jpeg);
  }
  tjDestroy(encoder);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // As the application does at start.
  platform::tune_allocator_for_page_work();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "make-document")
    return make_document(args[1], std::stoi(args[2]));
  // Only three modes get past this check, so at the end whatever is neither "command" nor "floor"
  // must be "floor-reopen".
  if (args.size() != 4 ||
      (args[0] != "command" && args[0] != "floor" && args[0] != "floor-reopen")) {
    std::cerr << "usage: page_image_bench make-document FILE PAGES\n"
                 "       page_image_bench command|floor|floor-reopen FILE WIDTH OUT_DIR\n";
    return 2;
  }
  if (auto ready = pdf::init_pdfium(); !ready) return std::cerr << ready.error() << "\n", 1;
  std::filesystem::create_directories(args[3]);
  int width = std::stoi(args[2]);
  if (args[0] == "command") return command_path(args[1], width, args[3]);
  return render_floor(args[1], width, args[3],
                      args[0] == "floor" ? Reopen::Never : Reopen::EveryPage);
}
