#include "pdf/doc_info.h"

#include <sys/stat.h>

#include <algorithm>

#include "pdf/document.h"
#include "util/path_name.h"

namespace qm::pdf {
namespace {

// Characters on the page's text layer; a layer that cannot be loaded counts
// as none. The engine's error result -1 counts as text.
int count_chars(const Pdfium& pdf, const Page& page) {
  TextPageHandle text(pdf.call(&PdfiumApi::FPDFText_LoadPage, page.handle()));
  if (!text) return 0;
  return pdf.call(&PdfiumApi::FPDFText_CountChars, text.get());
}

}  // namespace

Result<DocInfo> doc_info(const std::string& path) {
  pdfium();  // before any file is read: reading it early is the caller's error
  auto file = open_source_file(path);
  if (!file) return fail(file.error());
  // The fingerprint and the pages are read from the same open file, so one
  // replaced under this path meanwhile cannot pair one version's pages with
  // another's print. The file is streamed through the digest rather than
  // held in memory: a document added to the list may be gigabytes.
  auto sha256 = fingerprint_file(file->get());
  if (!sha256) return fail(sha256.error());
  struct stat metadata {};
  DocInfo info;
  info.path = path;
  info.bytes =
      ::fstat(file->get(), &metadata) == 0 ? static_cast<std::uint64_t>(metadata.st_size) : 0;
  info.sha256 = std::move(*sha256);
  auto document = Document::open_file(std::move(*file));
  if (!document) return fail(document.error());
  const Pdfium& pdf = pdfium();

  bool found_text = false;
  for (int index = 0;; ++index) {
    auto page = document->try_load_page(index);
    if (!page) break;
    info.pages.push_back({page->width(), page->height()});
    // One text-layer load is enough for a normal document: stop testing at
    // the first page that has any characters.
    if (!found_text) found_text = count_chars(pdf, *page) != 0;
  }
  info.scanned = !info.pages.empty() && !found_text;
  info.name = final_component(path);
  return info;
}

Result<DocShape> doc_shape(const std::string& path) {
  pdfium();
  auto file = open_source_file(path);
  if (!file) return fail(file.error());
  auto document = Document::open_file(std::move(*file));
  if (!document) return fail(document.error());
  const Pdfium& pdf = pdfium();
  DocShape shape{std::max(document->page_count(), 0), false};
  int loaded = 0;
  for (int index = 0; index < shape.pages; ++index) {
    auto page = document->try_load_page(index);
    if (!page) continue;
    ++loaded;
    if (count_chars(pdf, *page) != 0) return shape;
  }
  shape.scanned = loaded > 0;
  return shape;
}

Json to_json(const DocInfo& info) {
  Json pages = Json::array();
  for (const PageSize& size : info.pages) {
    Json entry = Json::object();
    entry["w"] = size.w;
    entry["h"] = size.h;
    pages.push_back(std::move(entry));
  }
  Json out = Json::object();
  out["path"] = info.path;
  out["name"] = info.name;
  out["bytes"] = info.bytes;
  out["sha256"] = info.sha256;
  out["pages"] = std::move(pages);
  out["scanned"] = info.scanned;
  return out;
}

}  // namespace qm::pdf
