#include "produce/copy_page.h"

#include <numeric>
#include <vector>

#include "pdf/engine_error.h"

namespace qm::produce {
namespace {

using pdf::EngineApi;
using pdf::EngineErrorKind;

constexpr int kFlattenForPrint = 1;
constexpr int kFlattenFailed = 0;
constexpr int kFlattened = 1;
constexpr int kNothingToFlatten = 2;

Result<pdf::PageHandle> load_output_page(const OutputDocument& output, int index) {
  pdf::PageHandle page(pdf::engine().call(&EngineApi::FPDF_LoadPage, output.handle(), index));
  if (!page) return fail(pdf::describe(EngineErrorKind::Page));
  return page;
}

// Links, pop-ups and whatever the flatten left: always the last one, so the
// indexes of those still to go do not move.
Result<void> remove_annotations(pdf::FPDF_PAGE page) {
  const pdf::Engine& engine = pdf::engine();
  while (true) {
    int count = engine.call(&EngineApi::FPDFPage_GetAnnotCount, page);
    if (count <= 0) return {};
    pdf::AnnotationHandle annotation(engine.call(&EngineApi::FPDFPage_GetAnnot, page, count - 1));
    if (!annotation) return fail(pdf::describe(EngineErrorKind::AnnotationRemoval));
    int index = engine.call(&EngineApi::FPDFPage_GetAnnotIndex, page, annotation.get());
    if (index < 0 || !engine.call(&EngineApi::FPDFPage_RemoveAnnot, page, index)) {
      return fail(pdf::describe(EngineErrorKind::AnnotationRemoval));
    }
    engine.call(&EngineApi::FPDFPage_GenerateContent, page);
  }
}

// Appends `count` pages of `from` starting at `first` to the end of `output`.
Result<void> import_run(const OutputDocument& output, pdf::FPDF_DOCUMENT from, int first,
                        int count) {
  if (count <= 0) return {};
  std::vector<int> indices(static_cast<std::size_t>(count));
  std::iota(indices.begin(), indices.end(), first);
  if (!pdf::engine().call(&EngineApi::FPDF_ImportPagesByIndex, output.handle(), from,
                          indices.data(), static_cast<unsigned long>(indices.size()),
                          output.page_count())) {
    return fail(pdf::describe(EngineErrorKind::PageImport));
  }
  return {};
}

}  // namespace

Result<void> import_pages(const OutputDocument& output, const pdf::Document& source, int first,
                          int count) {
  return import_run(output, source.handle(), first, count);
}

Result<pdf::PageHandle> flatten_copied_page(const OutputDocument& output, int index) {
  const pdf::Engine& engine = pdf::engine();
  auto page = load_output_page(output, index);
  if (!page) return page;

  switch (engine.call(&EngineApi::FPDFPage_Flatten, page->get(), kFlattenForPrint)) {
    case kFlattened:
      // The engine wants the flattened page reloaded before further edits.
      engine.call(&EngineApi::FPDFPage_GenerateContent, page->get());
      page->reset();
      page = load_output_page(output, index);
      if (!page) return page;
      break;
    case kNothingToFlatten:
      break;
    case kFlattenFailed:
    default:
      return fail(pdf::describe(EngineErrorKind::FlattenFailed));
  }

  if (auto removed = remove_annotations(page->get()); !removed) return fail(removed.error());
  return page;
}

}  // namespace qm::produce
