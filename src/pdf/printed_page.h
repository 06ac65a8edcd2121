#pragma once

#include <memory>
#include <optional>

#include "pdf/document.h"
#include "pdf/handles.h"
#include "util/result.h"

namespace qm::pdf {

// Flattens page `index` of `document` for print, in place: the appearances
// of the form fields and annotations that print become page content, and
// every annotation is then removed (links, pop-ups, hidden and
// non-printing ones), so the page shows and holds what a printed copy
// does and nothing else. Answers the page, loaded afresh. Production
// flattens its copies with this, and the scan reads what it gives, so what
// is found and what is produced cannot drift apart.
Result<PageHandle> flatten_for_print(FPDF_DOCUMENT document, int index);

// Whether the page has an annotation or form field with an appearance:
// only those can draw anything when the page is flattened.
bool has_appearances(FPDF_PAGE page);

// Has the engine build the appearances a viewer builds as it draws the
// page: those of form fields that have none, in a form that asks for them
// (NeedAppearances). Flattening draws appearances only, so without this a
// value the viewer shows would neither print nor be found. Pages of
// documents without a form are left alone.
void build_missing_appearances(const Page& page);
// The same for page `index` of `document`, for pages copied unloaded.
void build_missing_appearances(const Document& document, int index);

// A page as production will print it: a copy, flattened for print, in a
// document of its own, so the source is left as it is (but for the
// appearances build_missing_appearances gives it, which drawing it would).
class PrintedPage {
 public:
  // The copy of page `index` (`page`, loaded from its document), or nothing
  // when no annotation of the page has an appearance: it then prints what
  // it shows of itself (links and pop-ups draw nothing).
  static Result<std::optional<PrintedPage>> of(const Page& page, int index);

  const Page& page() const { return *page_; }

 private:
  PrintedPage(std::unique_ptr<Document> document, Page page)
      : document_(std::move(document)), page_(std::move(page)) {}

  // The page refers to its document, which therefore stays at one address
  // and is released after it.
  std::unique_ptr<Document> document_;
  std::optional<Page> page_;
};

// The page as printed when it has annotations, else the page itself.
inline const Page& shown(const Page& page, const std::optional<PrintedPage>& printed) {
  return printed ? printed->page() : page;
}

}  // namespace qm::pdf
