#include "produce/page_batch.h"

#include <optional>
#include <span>

#include "pdf/pdfium.h"
#include "produce/copy_page.h"
#include "produce/finish_page.h"
#include "produce/flattened_page.h"
#include "produce/hidden_objects.h"
#include "produce/logs.h"
#include "produce/naming.h"
#include "produce/slip_sheet.h"
#include "produce/sources.h"
#include "produce/stamp.h"
#include "produce/stamp_layout.h"
#include "produce/withholding.h"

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
  std::vector<bool> redacted;  // or withheld in full, by index within the batch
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

// A page of the source's size as displayed, or of the standard size for a
// source without pages, saying what it stands in for.
Result<BuiltPage> build_slip_sheet(const Builder& builder, int index, const SlipSheet& sheet) {
  float width = kSlipSheetWidth;
  float height = kSlipSheetHeight;
  if (index < builder.source.document.page_count()) {
    auto page = builder.source.document.load_page(index);
    if (!page) return fail(page.error());
    width = page->width();
    height = page->height();
  }
  auto slip = add_slip_sheet(builder.batch, width, height, sheet);
  if (!slip) return fail(slip.error());
  return BuiltPage{std::move(*slip), {}};
}

// Builds copied page `index` again as a picture with the words it shows,
// in place of its copy: the copy holds hidden text inside objects that
// also show, which cannot be taken out of it alone.
Result<BuiltPage> build_as_picture(Builder& builder, int index) {
  const BatchSource& source = builder.source;
  auto flattened =
      flatten_redacted_page(builder.batch, builder.writer, source.document, index, {}, builder.dpi,
                            SearchableText::Keep, source_reading(builder.job, source.doc));
  if (!flattened) return fail(flattened.error());
  if (auto replaced = replace_with_last_page(builder.batch, index - builder.pages.first);
      !replaced) {
    return fail(replaced.error());
  }
  return BuiltPage{std::move(flattened->page),
                   page_failure(source.name, index,
                                "made a picture with its visible text, as it holds text that "
                                "does not show where it lies"),
                   std::nullopt, TextLayer::Off};
}

// Builds source page `index` into the batch: a slip sheet when withheld in
// full, flattened when redacted, otherwise copied, importing the whole run
// of copied pages it starts.
Result<BuiltPage> build_page(Builder& builder, int index,
                             std::span<const Redaction* const> redactions) {
  const BatchSource& source = builder.source;
  if (const WithheldPage* withheld = withheld_page(source.doc, index)) {
    return build_slip_sheet(
        builder, index,
        page_slip_sheet(reason_of(builder.job, withheld->code), withheld->description));
  }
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
  auto source_page = source.document.load_page(index);
  if (!source_page) return fail(source_page.error());
  auto hidden = remove_unseen_objects(page->get(), *source_page);
  if (!hidden) return fail(hidden.error());
  if (*hidden == HiddenContent::Entangled) {
    page->reset();
    return build_as_picture(builder, index);
  }
  if (auto read = add_scan_text(builder.writer, page->get(), source.document, index, builder.job,
                                source.doc);
      !read) {
    return fail(read.error());
  }
  return BuiltPage{std::move(*page), {}};
}

SlipSheet withheld_slip_sheet(const Job& job, const BatchSource& source) {
  const Withholding& withhold = *source.doc.withhold;
  return document_slip_sheet(reason_of(job, withhold.code), withhold.description,
                             std::max(source.document.page_count(), 0));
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
  for (const WithheldPage& withheld : source.doc.withheld_pages) {
    if (withheld.page >= pages.first && withheld.page < pages.end) {
      builder.redacted[static_cast<std::size_t>(withheld.page - pages.first)] = true;
    }
  }

  std::uint64_t number = first_number;
  for (int index = pages.first; index < pages.end; ++index, ++number) {
    if (stop.stop_requested()) return fail(kCancelledMessage);
    // Nothing of a page withheld in full is produced, its redactions included.
    auto redactions = source.doc.withhold || withheld_page(source.doc, index)
                          ? std::vector<const Redaction*>{}
                          : redactions_of_page(source.doc, index);
    auto built = source.doc.withhold
                     ? build_slip_sheet(builder, index, withheld_slip_sheet(job, source))
                     : build_page(builder, index, redactions);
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
                       text_layer_note(built->layer), job.reason_codes);
    if (page_built) page_built(index, std::move(built->note));
  }
  return batch;
}

}  // namespace qm::produce
