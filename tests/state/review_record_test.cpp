/*
 * Checks that the JSON form of a review survives reading and writing, and that a malformed one is
 * refused with an exact message. valid_review() builds one complete review. The tests take a new
 * copy, change a few members and pass it to review_from_json(), which answers either a Review or
 * an error text. Accepted reviews go back through to_json() and are compared as compact text, so a
 * member lost, added or altered on the way shows up. Refused ones are compared by their error
 * string, which makes the wording and numbering of the messages part of what is tested.
 */
#include "review/review_record.h"

#include <gtest/gtest.h>

#include <functional>

#include "detect/kinds.h"

namespace qm::review {
namespace {

// Passes as a fingerprint because `c` is a lower-case hexadecimal digit and there are 64 of them.
// Both documents carry it, so two documents may share a fingerprint; it is a repeated path that
// gets refused.
const std::string kPrint(64, 'c');

// Two documents and a mark of every source: a drawn box, a clicked word, a
// detected kind and a search term, some switched off.
Json valid_review() {
  return parse_json(R"({
    "documents": [
      {"path": "/m/a.pdf", "sha256": ")" +
                    kPrint + R"(", "bytes": 1234,
       "pages": [{"w": 612.0, "h": 792.0}, {"w": 595.5, "h": 842.25}], "scanned": false,
       "scanned_at": 1765728125000,
       "marks": [
         {"page": 0, "rects": [{"x": 0.1, "y": 0.2, "w": 0.3, "h": 0.05}], "label": "Redacted",
          "source": "manual", "on": true},
         {"page": 1, "rects": [{"x": 0.33333334, "y": 0.5, "w": 0.1, "h": 0.02}], "label": "PII",
          "source": "word", "on": false, "text": "Smith"},
         {"page": 1, "rects": [{"x": 0.1, "y": 0.6, "w": 0.2, "h": 0.02},
                               {"x": 0.0, "y": 0.62, "w": 0.15, "h": 0.02}],
          "label": "", "source": "auto", "on": true, "text": "123-45-6789",
          "kind": "ssn", "conf": 0.95, "reviewed": true,
          "court": {"rects": [{"x": 0.1, "y": 0.6, "w": 0.1, "h": 0.02}], "kept": "6789",
                    "shown": "\u2022\u2022\u2022-\u2022\u2022-6789"},
          "whole_rects": [{"x": 0.1, "y": 0.6, "w": 0.2, "h": 0.02}], "kept": "6789",
          "initials": "J.D.", "edited": true},
         {"page": 0, "rects": [{"x": 0.5, "y": 0.5, "w": 0.1, "h": 0.02}], "label": "Privileged",
          "source": "auto", "on": false, "text": "Acme", "kind": "term", "conf": 1.0}
       ]},
      {"path": "docs/b.pdf", "sha256": ")" +
                    kPrint + R"(", "bytes": 99,
       "pages": [{"w": 300.0, "h": 400.0}], "scanned": true, "marks": []}
    ],
    "current": {"document": 1, "page": 0},
    "redact": {"kinds": ["ssn", "email"], "terms": "Acme\n  Smith  \n", "court_rules": true},
    "bates": {"enabled": true, "prefix": "ACME", "start": 100, "digits": 6, "suffix": "-C",
              "position": "br", "size": 10.5, "margin": 18.0, "legend": "CONFIDENTIAL"},
    "output": {"name_by_bates": false, "dpi": 300, "load_files": true}
  })")
      .value();
}

TEST(ReviewRecord, EveryMemberReadsBackAsWritten) {
  Json original = valid_review();
  auto review = review_from_json(original);
  ASSERT_TRUE(review) << review.error();
  // Comparing the whole text also pins how floats are written: 0.1 has to come back as 0.1, not as
  // the longer decimal that a 32-bit float shows once widened to a double.
  EXPECT_EQ(to_compact(to_json(*review)), to_compact(original));

  // The JSON word for a drawn box is "manual"; "box" is refused as a source further down.
  EXPECT_EQ(review->documents[0].marks[0].source, MarkSource::Box);
  EXPECT_EQ(review->documents[0].marks[1].source, MarkSource::Word);
  EXPECT_EQ(review->documents[0].marks[3].kind, kSearchTermKind);
  EXPECT_EQ(review->documents[0].marks[1].rects[0].x, 0.33333334f);
  // The second document says it was scanned but gives no time, and the two are not forced to
  // agree.
  EXPECT_EQ(review->documents[1].scanned_at, std::nullopt);
  // Counts marks that are switched on, not rectangles: marks 1 and 3 are on and hold three
  // rectangles between them, yet the answer is 2.
  EXPECT_EQ(redaction_count(*review), 2u);
  // Pages are summed over the documents: 2 + 1.
  EXPECT_EQ(page_count(*review), 3u);
}

// A review keeps marks of every kind the scan offers, the newest included,
// and the choice to scan for it.
TEST(ReviewRecord, EveryKindTheScanOffersIsKept) {
  // Walking the detector's own list means that a kind added there and not accepted by the reader
  // fails here, with its name in the message.
  for (std::string_view kind : detect::kKinds) {
    Json original = valid_review();
    // The kind goes into both places that hold one, a mark and the list to scan for, since each is
    // read from its own member.
    original["documents"][0]["marks"][2]["kind"] = std::string(kind);
    original["redact"]["kinds"] = Json::array({std::string(kind)});
    auto review = review_from_json(original);
    ASSERT_TRUE(review) << kind << ": " << review.error();
    EXPECT_EQ(review->documents[0].marks[2].kind, kind);
    EXPECT_EQ(to_compact(to_json(*review)), to_compact(original)) << kind;
  }
}

TEST(ReviewRecord, AReviewSavedBeforeLoadFilesExistedHasThemOff) {
  Json older = valid_review();
  // valid_review() has this switch on, so the false below can only come from the default for a
  // missing member.
  older["output"].erase("load_files");
  auto review = review_from_json(older);
  ASSERT_TRUE(review) << review.error();
  EXPECT_FALSE(review->output.load_files);
  // The default is written out, so the member is present once such a review has been saved again.
  EXPECT_EQ(to_json(*review)["output"]["load_files"], false);
}

TEST(ReviewRecord, UnknownMembersAreDroppedAndMembersOfOtherSourcesIgnored) {
  Json review = valid_review();
  review["theme"] = "dark";
  review["documents"][0]["name"] = "a.pdf";  // as load_review answers it
  review["documents"][0]["status"] = "changed";
  // The first mark is a drawn box, and `text` belongs to the word and detected marks, so it is
  // dropped here although the name is a known one.
  review["documents"][0]["marks"][0]["text"] = "a box covers no text";
  review["documents"][0]["marks"][0]["id"] = 7;
  // A null time counts as no time: the expected text has no `scanned_at` for this document.
  review["documents"][1]["scanned_at"] = nullptr;
  auto read = review_from_json(review);
  ASSERT_TRUE(read) << read.error();
  // The comparison is with a new valid_review(), not with the altered `review`, which still holds
  // the extra members.
  EXPECT_EQ(to_compact(to_json(*read)), to_compact(valid_review()))
      << "nothing foreign is written back";
}

// The review above with what the production withholds, a family and the
// privilege log's details filled in.
Json withholding_review() {
  Json review = valid_review();
  // A reference into `review`, so the assignments below change the value that is returned.
  Json& a = review["documents"][0];
  a["withhold"] = {{"code", "AC"}, {"description", "Advice on the lease"}};
  // `page` counts from 0, so this withholds the second of two pages. The empty description is
  // deliberate input: it has to be written back as an empty string, not left out.
  a["withheld_pages"] = Json::array({Json{{"page", 1}, {"code", "BM"}, {"description", ""}}});
  a["family"] = "F1";
  a["log"] = {{"date", "2024-01-15"}, {"author", "Jane Roe"}, {"recipients", "Counsel"}};
  review["documents"][1]["family"] = "F1";
  return review;
}

TEST(ReviewRecord, WithholdingFamiliesAndLogDetailsReadBackAsWritten) {
  Json original = withholding_review();
  auto review = review_from_json(original);
  ASSERT_TRUE(review) << review.error();
  EXPECT_EQ(to_compact(to_json(*review)), to_compact(original));
  const Document& a = review->documents[0];
  ASSERT_TRUE(a.withhold);
  EXPECT_EQ(a.withhold->code, "AC");
  // A code the user has since removed still loads: the production refuses it.
  ASSERT_EQ(a.withheld_pages.size(), 1u);
  EXPECT_EQ(a.withheld_pages[0].code, "BM");
  EXPECT_EQ(a.log.author, "Jane Roe");
  EXPECT_EQ(review->documents[1].family, "F1");
  // A review saved before any of this loads as documents produced whole.
  auto old = review_from_json(valid_review());
  ASSERT_TRUE(old) << old.error();
  // Absence takes a different form for each member: no value for `withhold`, an empty list for the
  // pages and an empty string for the family.
  EXPECT_FALSE(old->documents[0].withhold);
  EXPECT_TRUE(old->documents[0].withheld_pages.empty());
  EXPECT_EQ(old->documents[0].family, "");
}

TEST(ReviewRecord, BadWithholdingRefusesTheWholeReview) {
  // Each case spoils one member and gives the full message expected. Messages count documents and
  // entries from 1 but quote values as they stand in the JSON: `page` 2 is refused because a
  // document of two pages allows 0 and 1. The length 3 given with "A\0C" is needed, as the string
  // would otherwise end at the NUL and be a plain "A".
  const std::pair<std::function<void(Json&)>, std::string> cases[] = {
      {[](Json& r) { r["documents"][0]["withheld_pages"][0]["page"] = 2; },
       "document 1, withheld page 1 `page`: expected below 2, found 2"},
      {[](Json& r) {
         // The copy names index 1 again, which the message reports as page 2, counted from 1.
         r["documents"][0]["withheld_pages"].push_back(r["documents"][0]["withheld_pages"][0]);
       },
       "document 1: a.pdf: page 2 is withheld twice"},
      {[](Json& r) { r["documents"][0]["withhold"]["code"] = std::string("A\0C", 3); },
       "document 1 `withhold`: holds a NUL character (U+0000)"},
      {[](Json& r) { r["documents"][0]["withhold"] = "AC"; },
       "document 1 `withhold`: expected an object, found a string"},
      {[](Json& r) { r["documents"][0]["log"]["author"] = 7; },
       "document 1: log `author`: expected a string, found 7"},
  };
  for (const auto& [spoil, error] : cases) {
    Json review = withholding_review();
    spoil(review);
    auto read = review_from_json(review);
    // Stops before error() is asked of a result that holds a review. It also ends the test, so
    // cases after a failing one do not run.
    ASSERT_FALSE(read) << error;
    EXPECT_EQ(read.error(), error);
  }
}

TEST(ReviewRecord, AnythingOutOfShapeRefusesTheWholeReview) {
  struct Case {
    // Names the case in the output when it fails; it plays no part in the check.
    std::string change;
    std::function<void(Json&)> apply;
    std::string error;
  };
  // The return type has to be spelled out: a plain lambda would deduce Json and hand back a copy,
  // and the changes made through it would be lost. Index 2 is the "mark 3" of the messages.
  auto mark = [](Json& review) -> Json& { return review["documents"][0]["marks"][2]; };
  // Type is checked before range. Page 65536 is one past the largest 16-bit value and fails as a
  // number, while page 2 is a valid number but too high for a document of two pages. 1e39 is a
  // valid double beyond the largest 32-bit float, about 3.4e38. The current page may not be 1
  // because the current document is the second, which has a single page. "term" is accepted as the
  // kind of a mark but not as a kind to scan for.
  const Case cases[] = {
      {"not an object", [](Json& r) { r = Json::array(); },
       "review: expected an object, found an array"},
      {"no documents", [](Json& r) { r.erase("documents"); }, "review: missing `documents`"},
      {"no bates", [](Json& r) { r.erase("bates"); }, "review: missing `bates`"},
      {"short fingerprint", [](Json& r) { r["documents"][1]["sha256"] = "abc"; },
       "document 2: doc `sha256`: expected 64 lower-case hexadecimal digits"},
      {"upper-case fingerprint",
       [](Json& r) { r["documents"][1]["sha256"] = std::string(64, 'C'); },
       "document 2: doc `sha256`: expected 64 lower-case hexadecimal digits"},
      {"empty path", [](Json& r) { r["documents"][0]["path"] = ""; },
       "document 1 `path`: expected a file's path"},
      {"NUL in a path", [](Json& r) { r["documents"][0]["path"] = std::string("/m/a\0.pdf", 9); },
       "document 1 `path`: holds a NUL character (U+0000)"},
      {"a path twice", [](Json& r) { r["documents"][1]["path"] = "/m/a.pdf"; },
       "document 2 `path`: \"/m/a.pdf\" is listed twice"},
      {"negative bytes", [](Json& r) { r["documents"][0]["bytes"] = -1; },
       "document 1 `bytes`: expected an unsigned 64-bit integer, found -1"},
      {"a page without height", [](Json& r) { r["documents"][0]["pages"][1].erase("h"); },
       "document 1, page 2: missing `h`"},
      {"a page of no width", [](Json& r) { r["documents"][0]["pages"][0]["w"] = 0; },
       "document 1, page 1 `w`: expected a positive size in points"},
      {"fractional scan time", [](Json& r) { r["documents"][0]["scanned_at"] = 1.5; },
       "document 1 `scanned_at`: expected an unsigned 64-bit integer, found 1.5"},
      {"a mark past the last page", [&](Json& r) { mark(r)["page"] = 2; },
       "document 1, mark 3 `page`: expected below 2, found 2"},
      {"a mark on no page at all", [&](Json& r) { mark(r)["page"] = 65536; },
       "document 1, mark 3 `page`: expected an unsigned 16-bit integer, found 65536"},
      {"a mark without rectangles", [&](Json& r) { mark(r)["rects"] = Json::array(); },
       "document 1, mark 3 `rects`: expected at least one rectangle"},
      {"a court form without rectangles",
       [&](Json& r) { mark(r)["court"]["rects"] = Json::array(); },
       "document 1, mark 3 `court`: expected at least one rectangle"},
      {"a court form without its kept text", [&](Json& r) { mark(r)["court"].erase("kept"); },
       "document 1, mark 3 `court`: missing `kept`"},
      {"NUL in kept text", [&](Json& r) { mark(r)["kept"] = std::string("67\0", 3); },
       "document 1, mark 3 `kept`: holds a NUL character (U+0000)"},
      {"a rectangle beyond floats", [&](Json& r) { mark(r)["rects"][1]["w"] = 1e39; },
       "document 1, mark 3, rectangle 2 `w`: expected a number within the range of a 32-bit "
       "float"},
      {"a rectangle as text", [&](Json& r) { mark(r)["rects"][0]["x"] = "0.1"; },
       "document 1, mark 3, rectangle 1 `x`: expected a number, found a string"},
      {"an unknown source", [&](Json& r) { mark(r)["source"] = "box"; },
       "document 1, mark 3 `source`: expected \"manual\", \"word\" or \"auto\", found \"box\""},
      {"a word without its text", [](Json& r) { r["documents"][0]["marks"][1].erase("text"); },
       "document 1, mark 2: missing `text`"},
      {"a hit without its kind", [&](Json& r) { mark(r).erase("kind"); },
       "document 1, mark 3: missing `kind`"},
      {"a hit of an unknown kind", [&](Json& r) { mark(r)["kind"] = "passport"; },
       "document 1, mark 3 `kind`: expected a detection kind or \"term\", found \"passport\""},
      {"a confidence above one", [&](Json& r) { mark(r)["conf"] = 1.5; },
       "document 1, mark 3 `conf`: expected 0 to 1, found 1.5"},
      {"a switch as a number", [&](Json& r) { mark(r)["on"] = 1; },
       "document 1, mark 3 `on`: expected a boolean, found 1"},
      {"a decision as a number", [&](Json& r) { mark(r)["reviewed"] = 1; },
       "document 1, mark 3 `reviewed`: expected a boolean, found 1"},
      {"NUL in a label", [&](Json& r) { mark(r)["label"] = std::string("P\0I", 3); },
       "document 1, mark 3 `label`: holds a NUL character (U+0000)"},
      {"a current document past the last", [](Json& r) { r["current"]["document"] = 2; },
       "current `document`: expected below 2, found 2"},
      {"a current page past the last", [](Json& r) { r["current"]["page"] = 1; },
       "current `page`: expected below 1, found 1"},
      {"an unknown kind to scan for", [](Json& r) { r["redact"]["kinds"][1] = "term"; },
       "redact `kinds`: expected detection kinds, found \"term\""},
      {"a kind to scan for twice", [](Json& r) { r["redact"]["kinds"][1] = "ssn"; },
       "redact `kinds`: \"ssn\" is listed twice"},
      {"NUL in the search terms", [](Json& r) { r["redact"]["terms"] = std::string("a\0b", 3); },
       "redact `terms`: holds a NUL character (U+0000)"},
      {"too many digits", [](Json& r) { r["bates"]["digits"] = 40; },
       "bates `digits`: expected 1 to 12, found 40"},
      {"an unknown stamp position", [](Json& r) { r["bates"]["position"] = "middle"; },
       "bates `position`: expected one of tl, tc, tr, bl, bc, br, found \"middle\""},
      {"no legend", [](Json& r) { r["bates"].erase("legend"); }, "bates: missing `legend`"},
      {"load files as text", [](Json& r) { r["output"]["load_files"] = "yes"; },
       "output `load_files`: expected a boolean, found a string"},
      {"a resolution as text", [](Json& r) { r["output"]["dpi"] = "200"; },
       "output `dpi`: expected an unsigned 16-bit integer, found a string"},
  };
  for (const Case& c : cases) {
    // A new copy for each case keeps one change from adding to the next, so the message can be
    // traced to a single cause.
    Json review = valid_review();
    c.apply(review);
    auto read = review_from_json(review);
    ASSERT_FALSE(read) << c.change;
    EXPECT_EQ(read.error(), c.error) << c.change;
  }
}

TEST(ReviewRecord, AnEmptyReviewSitsAtTheFirstPlace) {
  Json review = valid_review();
  review["documents"] = Json::array();
  // With no documents, the usual rule that an index lies below the count would leave no valid
  // place at all. Document 0, page 0 is accepted as the exception, and page 1 is still refused.
  review["current"] = {{"document", 0}, {"page", 0}};
  EXPECT_TRUE(review_from_json(review));
  review["current"]["page"] = 1;
  EXPECT_FALSE(review_from_json(review));
}

}  // namespace
}  // namespace qm::review
