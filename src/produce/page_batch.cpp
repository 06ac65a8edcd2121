#include "produce/page_batch.h"

#include <optional>
#include <span>

#include "pdf/pdfium.h"
#include "produce/copy_page.h"
#include "produce/finish_page.h"
#include "produce/flattened_page.h"
#include "produce/logs.h"
#include "produce/naming.h"
#include "produce/sources.h"
#include "produce/stamp.h"
#include "produce/stamp_layout.h"

namespace qm::produce {
namespace {

std::vector<const Redaction*> redactions_of_page(const JobDoc& doc, int page) {
  std::vector<const Redaction*> found;
  for (const Redaction& redaction : doc.redactions) {
    if (redaction.page == page) found.push_back(&redaction);
  }
  return found;
}

SearchableText searchable_text(const Job& job) {
  return job.searchable_redacted ? SearchableText::Keep : SearchableText::Off;
}

std::string lowered_dpi_note(const BatchSource& source, int index, int used, int asked) {
  return page_failure(source.name, index,
                      "flattened at " + std::to_string(used) + " dpi instead of " +
                          std::to_string(asked) + " dpi, the most a page this large allows");
}

// What building a batch needs at hand.
struct Builder {
  const Job& job;
  const BatchSource& source;
  const OutputDocument& batch;
  pdf::InvisibleText& writer;
  PageRange pages;
  int dpi;
  std::vector<bool> redacted;  // by index within the batch
  int imported_until;          // the pages before it are in the batch already

  // The end of the run of pages without redactions that starts at `first`.
  int end_of_copied_run(int first) const {
    int last = first;
    while (last < pages.end && !redacted[static_cast<std::size_t>(last - pages.first)]) ++last;
    return last;
  }
};

// A page built into the batch, the note to send with its progress, and,
// for a flattened page, what it hides and what became of its text.
struct BuiltPage {
  pdf::PageHandle page;
  std::string note;
  std::optional<RedactedPage> hidden{};
  TextLayer layer = TextLayer::Off;
};

// Builds source page `index` into the batch: flattened when redacted,
// otherwise copied, importing the whole run of copied pages it starts.
Result<BuiltPage> build_page(Builder& builder, int index,
                             std::span<const Redaction* const> redactions) {
  const BatchSource& source = builder.source;
  if (!redactions.empty()) {
    auto flattened = flatten_redacted_page(builder.batch, builder.writer, source.document, index,
                                           redactions, builder.dpi, searchable_text(builder.job),
                                           source_reading(builder.job, source.doc));
    if (!flattened) return fail(flattened.error());
    std::string note;
    if (flattened->dpi != builder.dpi) {
      note = lowered_dpi_note(source, index, flattened->dpi, builder.dpi);
    }
    return BuiltPage{std::move(flattened->page), std::move(note), std::move(flattened->redacted),
                     flattened->layer};
  }
  if (index >= builder.imported_until) {
    builder.imported_until = builder.end_of_copied_run(index);
    auto imported =
        import_pages(builder.batch, source.document, index, builder.imported_until - index);
    if (!imported) return fail(imported.error());
  }
  auto page = flatten_copied_page(builder.batch, index - builder.pages.first);
  if (!page) return fail(page.error());
  if (auto read = add_scan_text(builder.writer, page->get(), source.document, index, builder.job,
                                source.doc);
      !read) {
    return fail(read.error());
  }
  return BuiltPage{std::move(*page), {}};
}

// With the job's margin on, the page's content first shrinks clear of the
// stamps' band, and the boxes the check will look for move with it; then
// the stamps, on white when the job asks for it.
Result<void> stamp_built_page(const Job& job, const OutputDocument& document, BuiltPage& built,
                              const std::string& label) {
  pdf::FPDF_PAGE page = built.page.get();
  if (job.stamp_margin) {
    const pdf::Pdfium& engine = pdf::pdfium();
    float width = engine.call(&pdf::PdfiumApi::FPDF_GetPageWidthF, page);
    float height = engine.call(&pdf::PdfiumApi::FPDF_GetPageHeightF, page);
    StampBoxes boxes = stamp_boxes(document, job.bates, label, width, height);
    ContentShrink shrink = content_shrink(boxes, job.bates, width, height);
    if (auto shrunk = shrink_content(page, shrink); !shrunk) return shrunk;
    if (built.hidden) {
      for (pdf::Rect& box : built.hidden->boxes) box = after_shrink(shrink, box, width, height);
    }
  }
  return stamp_page(document, page, job.bates, label,
                    job.stamp_backing ? StampBacking::White : StampBacking::None);
}

}  // namespace

std::string page_failure(std::string_view file_name, int index, std::string_view reason) {
  return std::string(file_name) + ", page " + std::to_string(index + 1) + ": " +
         std::string(reason);
}

Result<Batch> build_batch(const Job& job, const BatchSource& source, PageRange pages,
                          std::uint64_t first_number, const PageBuilt& page_built,
                          std::stop_token stop) {
  auto document = OutputDocument::create();
  if (!document) return fail(source.name + ": " + document.error());
  Batch batch{std::move(*document), {}};
  // Searchable text is written into the batch, whose pages carry it along.
  pdf::InvisibleText writer(batch.document.handle());
  Builder builder{job,
                  source,
                  batch.document,
                  writer,
                  pages,
                  limited_dpi(job.dpi),
                  std::vector<bool>(static_cast<std::size_t>(std::max(pages.end - pages.first, 0))),
                  pages.first};
  for (const Redaction& redaction : source.doc.redactions) {
    if (redaction.page >= pages.first && redaction.page < pages.end) {
      builder.redacted[static_cast<std::size_t>(redaction.page - pages.first)] = true;
    }
  }

  std::uint64_t number = first_number;
  for (int index = pages.first; index < pages.end; ++index, ++number) {
    if (stop.stop_requested()) return fail(kCancelledMessage);
    auto redactions = redactions_of_page(source.doc, index);
    auto built = build_page(builder, index, redactions);
    if (!built) return fail(page_failure(source.name, index, built.error()));

    std::string label = bates_label(job.bates, number);
    if (job.bates.enabled) {
      if (auto stamped = stamp_built_page(job, batch.document, *built, label); !stamped) {
        return fail(page_failure(source.name, index, stamped.error()));
      }
    }
    if (auto finished = finish_page(built->page.get()); !finished) {
      return fail(page_failure(source.name, index, finished.error()));
    }
    built->page.reset();
    if (built->hidden) batch.hidden.emplace_back(index, std::move(*built->hidden));

    redaction_log_rows(batch.log_rows, redactions, label, source.name, index + 1,
                       text_layer_note(built->layer));
    if (page_built) page_built(index, std::move(built->note));
  }
  return batch;
}

}  // namespace qm::produce
