#include "produce/flattened_page.h"

#include "pdf/hidden_text.h"
#include "pdf/page_text.h"
#include "pdf/printed_page.h"
#include "pdf/words.h"
#include "produce/raster_page.h"

namespace qm::produce {

Result<FlattenedPage> flatten_redacted_page(const OutputDocument& output,
                                            pdf::InvisibleText& writer, const pdf::Document& source,
                                            int index, std::span<const Redaction* const> redactions,
                                            int dpi, SearchableText searchable,
                                            const SourceReading& reading) {
  auto source_page = source.load_page(index);
  if (!source_page) return fail(source_page.error());
  // The page is drawn as printed, as every other produced page is, so its
  // fields and annotations show as on those and their text counts as the
  // page's own under the boxes.
  auto printed = pdf::PrintedPage::of(*source_page, index);
  if (!printed) return fail(printed.error());
  const pdf::Page& shown = pdf::shown(*source_page, *printed);
  // What the boxes hide is needed whether or not the page gets text: the
  // finished file is checked against it. A scan is read only for text to
  // give back: without it, its picture is all the page keeps.
  auto source_text = searchable == SearchableText::Keep
                         ? source_page_text(source, *source_page, shown, index, reading)
                         : pdf::page_text(shown);
  if (!source_text) return fail(source_text.error());
  // What the page shows of its text, and where its ink lies, decide what
  // the boxes hide and what the page may keep.
  auto ink = pdf::page_ink(shown.handle(), *source_text);
  if (!ink) return fail(ink.error());
  FlattenedPage flattened;
  flattened.redacted = redacted_page(*source_text, redactions, ink->ink);

  auto raster = raster_page(output, shown, redactions, dpi);
  if (!raster) return fail(raster.error());
  flattened.page = std::move(raster->page);
  flattened.dpi = raster->dpi;
  if (searchable == SearchableText::Off) return flattened;

  auto clear = shown_text_clear_of_boxes(*source_text, *ink, flattened.redacted.boxes,
                                         source_page->width(), source_page->height());
  auto words = words_clear_of_boxes(pdf::split_words(clear), flattened.redacted.boxes,
                                    source_page->width(), source_page->height());
  auto pieces = kept_word_pieces(*source_text, redactions, flattened.redacted.boxes,
                                 source_page->width(), source_page->height());
  words.insert(words.end(), pieces.begin(), pieces.end());
  auto layer = add_searchable_text(writer, flattened.page.get(), words, flattened.redacted);
  if (!layer) return fail(layer.error());
  flattened.layer = *layer;
  return flattened;
}

}  // namespace qm::produce
