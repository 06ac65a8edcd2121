/*
 * Carries out the work the app asks of an engine. A request's op name picks a row of the table at
 * the end; its function reads the arguments, giving up at the first bad one before any work on a
 * document starts, calls the pdf, ocr, detect or produce code, and packs the outcome as a JSON
 * value, with a body of bytes for images and scans. Nothing is kept here between requests;
 * progress and cancelling go through the OpContext that comes with each one.
 */
#include "engine/engine_ops.h"

#include <array>

#include "detect/scan.h"
#include "engine/reading_args.h"
#include "ocr/page_reading.h"
#include "pdf/doc_info.h"
#include "pdf/page_commands.h"
#include "pdf/sample_document.h"
#include "produce/production_steps.h"
#include "produce/stamp_cover.h"

namespace qm::engine {
namespace {

Outcome<OpOutput> doc_info(const OpInput& input, OpContext&) {
  auto path = input.args.string("path");
  if (!path) return fail(path.error());
  auto info = pdf::doc_info(*path);
  if (!info) return fail(info.error());
  return OpOutput{to_json(*info), {}};
}

Outcome<OpOutput> doc_shape(const OpInput& input, OpContext&) {
  auto path = input.args.string("path");
  if (!path) return fail(path.error());
  auto shape = pdf::doc_shape(*path);
  if (!shape) return fail(shape.error());
  return OpOutput{{{"pages", shape->pages}, {"scanned", shape->scanned}}, {}};
}

Outcome<OpOutput> page_image(const OpInput& input, OpContext&) {
  auto path = input.args.string("path");
  if (!path) return fail(path.error());
  auto page = input.args.u16("page");
  if (!page) return fail(page.error());
  auto width = input.args.i32("width");
  if (!width) return fail(width.error());
  auto jpeg = pdf::page_image(*path, *page, *width);
  if (!jpeg) return fail(jpeg.error());
  // The image travels as raw bytes in the body, so the JSON value has nothing to say and is null.
  return OpOutput{nullptr, std::move(*jpeg)};
}

// Tells the caller after each scanned page the op had to read.
ocr::OnPageRead reading_reporter(const std::string& path, OpContext& context) {
  // Both captures are references, so the path must outlive the callback. The ops pass a path they
  // hold until they return. With the engine's session as context, each report is also a moment
  // when a waiting cancel is noticed.
  return [&path, &context](const ocr::ReadingProgress& progress) {
    // Progress counts pages from 0 and a WorkPlace from 1, as messages show them: page 0 is
    // reported as page 1.
    context.progress(WorkPlace{path, static_cast<std::uint32_t>(progress.page) + 1},
                     reading_event(path, progress));
  };
}

Outcome<OpOutput> page_words(const OpInput& input, OpContext& context) {
  auto path = input.args.string("path");
  if (!path) return fail(path.error());
  auto page = input.args.u16("page");
  if (!page) return fail(page.error());
  auto choice = reading_choice(input.args);
  if (!choice) return fail(choice.error());
  auto words = ocr::page_words(*path, *page, *choice, reading_reporter(*path, context));
  if (!words) return fail(words.error());
  // Starting from an array makes a page without words answer an empty list rather than null.
  Json out = Json::array();
  for (const auto& word : *words) out.push_back(to_json(word));
  return OpOutput{std::move(out), {}};
}

Json hit_json(const detect::Hit& hit) {
  Json rects = Json::array();
  for (const pdf::Rect& rect : hit.rects) rects.push_back(pdf::to_json(rect));
  Json out = json_object(5);
  out["page"] = hit.page;
  out["kind"] = hit.kind;
  out["text"] = hit.text;
  out["rects"] = std::move(rects);
  out["conf"] = hit.confidence;
  // Optional fields are written only when they hold something, so a reader must take a missing one
  // as empty.
  if (!hit.initials.empty()) out["initials"] = hit.initials;
  if (!hit.read_as.empty()) out["read_as"] = hit.read_as;
  return out;
}

// What a range found of names, for the names of other ranges to reach:
// the words of its sure names, and the names still waiting for them.
void add_range_names(Json& value, const detect::ScanOutcome& outcome) {
  Json words = Json::array();
  // The words come from a set, so they go out sorted and without repeats.
  for (const std::string& word : outcome.name_words) words.push_back(word);
  Json echoes = Json::array();
  for (const detect::NameEcho& echo : outcome.name_echoes) {
    echoes.push_back({{"words", echo.words}, {"hit", hit_json(echo.hit)}});
  }
  value["name_words"] = std::move(words);
  value["name_echoes"] = std::move(echoes);
}

// The hits travel as the text the scan writes: on a long document they are
// megabytes that the app would otherwise parse only to print them again.
// The value says whether a page that cannot be loaded ended the range and,
// for a range, what it found of names.
Outcome<OpOutput> scan(const OpInput& input, OpContext& context) {
  auto path = input.args.string("path");
  if (!path) return fail(path.error());
  auto kinds = input.args.string_list("kinds");
  if (!kinds) return fail(kinds.error());
  auto terms = input.args.string_list("terms");
  if (!terms) return fail(terms.error());
  auto choice = reading_choice(input.args);
  if (!choice) return fail(choice.error());
  auto pages = page_range(input.args);
  if (!pages) return fail(pages.error());
  std::vector<std::string> names;
  // Names may be left out, which means none are known from other documents; when they are given, a
  // value that is not a list of strings fails the op.
  if (input.args.object().contains("names")) {
    auto given = input.args.string_list("names");
    if (!given) return fail(given.error());
    names = std::move(*given);
  }
  // The values are matched to the fields of ScanRequest by position, so a field added or moved
  // there must be followed here. The path is copied, not moved, because the progress reporter
  // still refers to it. The last value is itself optional: empty means the whole document. The
  // court rules are not set here and stay off unless the next step turns them on.
  detect::ScanRequest request{*path,
                              std::move(*kinds),
                              std::move(*terms),
                              std::move(names),
                              choice->scanned == ocr::ScannedPages::Read,
                              choice->language,
                              *pages};
  if (input.args.object().contains("court_rules")) {
    auto court_rules = input.args.boolean("court_rules");
    if (!court_rules) return fail(court_rules.error());
    request.court_rules = *court_rules;
  }
  // The range form is used even for a whole document, because only it tells whether the walk
  // stopped early.
  auto outcome = detect::scan_range(request, reading_reporter(*path, context));
  if (!outcome) return fail(outcome.error());
  std::string text = detect::hits_json_text(outcome->hits);
  Json value = {{"stopped_early", outcome->stopped_early}};
  // A scan of the whole document has already settled its names against each other, so only a range
  // hands them on.
  if (request.pages) add_range_names(value, *outcome);
  return OpOutput{std::move(value), std::vector<std::uint8_t>(text.begin(), text.end())};
}

// The pages whose own ink the stamps of a document would cover.
Outcome<OpOutput> stamp_cover(const OpInput& input, OpContext& context) {
  auto path = input.args.string("path");
  if (!path) return fail(path.error());
  auto bates_value = input.args.value("bates");
  if (!bates_value) return fail(bates_value.error());
  // The numbering is taken as a plain JSON value and read by the production code; an error from
  // there is reported as a fault of the "bates" argument.
  auto bates = produce::read_numbering(*bates_value);
  if (!bates) return fail(input.args.invalid("bates", bates.error()));
  auto number = input.args.value("number");
  if (!number) return fail(number.error());
  // Checking the type before converting turns away -1, 1.5 and "7", so the conversion to 64 bits
  // below cannot wrap a negative number or cut a fraction.
  if (!number->is_number_unsigned()) {
    return fail(input.args.invalid(
        "number", "expected the first page's Bates number, a whole number of 0 or more"));
  }
  auto margin = input.args.boolean("stamp_margin");
  if (!margin) return fail(margin.error());
  auto cover = produce::stamp_cover(*path, *bates, number->get<std::uint64_t>(), *margin,
                                    context.stop_token());
  if (!cover) return fail(cover.error());
  return OpOutput{to_json(*cover), {}};
}

Outcome<OpOutput> sample_pdf(const OpInput&, OpContext&) {
  auto path = pdf::write_sample_document();
  if (!path) return fail(path.error());
  // The answer is the path of the document written, not its bytes.
  return OpOutput{Json(*path), {}};
}

// A production's step (produce/production_steps.h) of the op's name.
Outcome<OpOutput> production_step(const OpInput& input, OpContext& context) {
  // One function serves all the production rows of the table: the op's name, kept with the
  // arguments, is looked up again among the steps, so a row works only if a step has the same
  // name.
  const produce::Step* step = produce::find_step(input.args.command());
  if (step == nullptr) return fail("No production step is called `" + input.args.command() + "`.");
  // The step receives the whole argument object and the context itself, so it reads its own
  // arguments and can report progress directly.
  return OpOutput{QM_TRY(step->run(input.args.object(), context)), {}};
}

// Each name should stand here once, since the lookup takes the first row that fits.
constexpr std::array kOps{
    Op{"doc_info", doc_info},
    Op{"doc_shape", doc_shape},
    Op{"page_image", page_image},
    Op{"page_words", page_words},
    Op{"scan", scan},
    Op{"sample_pdf", sample_pdf},
    Op{"stamp_cover", stamp_cover},
    Op{produce::kPlanStep, production_step},
    Op{produce::kPagesStep, production_step},
    Op{produce::kDocumentStep, production_step},
    Op{produce::kVerifyStep, production_step},
    Op{produce::kLoadFilesStep, production_step},
    Op{produce::kRepeatsStep, production_step},
};

}  // namespace

std::span<const Op> engine_ops() {
  // The table lasts as long as the program, so the view returned here and the pointers from the
  // lookup stay valid.
  return kOps;
}

const Op* find_op(std::string_view name) {
  for (const Op& op : kOps) {
    if (op.name == name) return &op;
  }
  // Names are compared exactly, case included. The session turns a null answer into an error
  // naming the operation.
  return nullptr;
}

}  // namespace qm::engine
