#include "pdf/printed_page.h"

#include "pdf/pdfium_error.h"
#include "pdf/unseen_objects.h"

namespace qm::pdf {
namespace {

// FPDFPage_Flatten's mode and answers.
constexpr int kFlattenForPrint = 1;
constexpr int kFlattenFailed = 0;
constexpr int kFlattened = 1;
constexpr int kNothingToFlatten = 2;

Result<PageHandle> load(FPDF_DOCUMENT document, int index) {
  PageHandle page(pdfium().call(&PdfiumApi::FPDF_LoadPage, document, index));
  if (!page) return fail(describe(PdfiumErrorKind::Page));
  return page;
}

// Links, pop-ups and whatever the flatten left: always the last one, so the
// indexes of those still to go do not move.
Result<void> remove_annotations(FPDF_PAGE page) {
  const Pdfium& pdf = pdfium();
  while (true) {
    int count = pdf.call(&PdfiumApi::FPDFPage_GetAnnotCount, page);
    if (count <= 0) return {};
    AnnotationHandle annotation(pdf.call(&PdfiumApi::FPDFPage_GetAnnot, page, count - 1));
    if (!annotation) return fail(describe(PdfiumErrorKind::AnnotationRemoval));
    int at = pdf.call(&PdfiumApi::FPDFPage_GetAnnotIndex, page, annotation.get());
    if (at < 0 || !pdf.call(&PdfiumApi::FPDFPage_RemoveAnnot, page, at)) {
      return fail(describe(PdfiumErrorKind::AnnotationRemoval));
    }
    pdf.call(&PdfiumApi::FPDFPage_GenerateContent, page);
  }
}

Result<void> remove_unseen_from_copy(FPDF_DOCUMENT copy_document, const Page& source) {
  auto copy = load(copy_document, 0);
  if (!copy) return fail(copy.error());
  auto removed = remove_unseen_objects(copy->get(), source);
  if (!removed) return fail(removed.error());
  if (*removed == HiddenContent::Removed &&
      !pdfium().call(&PdfiumApi::FPDFPage_GenerateContent, copy->get())) {
    return fail(describe(PdfiumErrorKind::CallFailed));
  }
  return {};
}

}  // namespace

Result<PageHandle> flatten_for_print(FPDF_DOCUMENT document, int index) {
  const Pdfium& pdf = pdfium();
  auto page = load(document, index);
  if (!page) return page;

  switch (pdf.call(&PdfiumApi::FPDFPage_Flatten, page->get(), kFlattenForPrint)) {
    case kFlattened:
      // The engine wants the flattened page reloaded before further edits.
      pdf.call(&PdfiumApi::FPDFPage_GenerateContent, page->get());
      page->reset();
      page = load(document, index);
      if (!page) return page;
      break;
    case kNothingToFlatten:
      break;
    case kFlattenFailed:
    default:
      return fail(describe(PdfiumErrorKind::FlattenFailed));
  }

  if (auto removed = remove_annotations(page->get()); !removed) return fail(removed.error());
  return page;
}

bool has_appearances(FPDF_PAGE page) {
  const Pdfium& pdf = pdfium();
  int count = pdf.call(&PdfiumApi::FPDFPage_GetAnnotCount, page);
  for (int i = 0; i < count; ++i) {
    AnnotationHandle annotation(pdf.call(&PdfiumApi::FPDFPage_GetAnnot, page, i));
    if (annotation && pdf.call(&PdfiumApi::FPDFAnnot_HasKey, annotation.get(), "AP")) return true;
  }
  return false;
}

void build_missing_appearances(const Page& page) {
  if (page.document().form() == nullptr) return;
  // Drawing the page with its annotations is what builds them; one pixel
  // is enough.
  const Pdfium& pdf = pdfium();
  BitmapHandle bitmap(
      pdf.call(&PdfiumApi::FPDFBitmap_CreateEx, 1, 1, kBitmapFormatBgra, nullptr, 0));
  if (!bitmap) return;
  pdf.call(&PdfiumApi::FPDF_RenderPageBitmap, bitmap.get(), page.handle(), 0, 0, 1, 1, 0,
           kRenderAnnotations);
}

void build_missing_appearances(const Document& document, int index) {
  if (document.form() == nullptr) return;
  if (auto page = document.try_load_page(index)) build_missing_appearances(*page);
}

Result<std::optional<PrintedPage>> PrintedPage::of(const Page& page, int index) {
  build_missing_appearances(page);
  if (!has_appearances(page.handle())) return std::optional<PrintedPage>{};
  auto created = Document::create();
  if (!created) return fail(created.error());
  auto document = std::make_unique<Document>(std::move(*created));

  const Pdfium& pdf = pdfium();
  if (!pdf.call(&PdfiumApi::FPDF_ImportPagesByIndex, document->handle(), page.document().handle(),
                &index, 1ul, 0)) {
    return fail(describe(PdfiumErrorKind::PageImport));
  }
  // The copy's document has no configuration of the source's layers, in
  // which a layer that is off would print: what the source does not show
  // goes before the copy is flattened.
  if (auto cleaned = remove_unseen_from_copy(document->handle(), page); !cleaned) {
    return fail(cleaned.error());
  }
  auto flat = flatten_for_print(document->handle(), 0);
  if (!flat) return fail(flat.error());
  Page copy(*document, std::move(*flat));
  return std::optional<PrintedPage>{PrintedPage(std::move(document), std::move(copy))};
}

}  // namespace qm::pdf
