/*
 * Checks that the JSON written for a review has the keys the contract's member tables list, in the
 * same order. Each case supplies a mark, an optional scan time and whether optional members are
 * expected. The test builds a one-document review from the first two, turns it into JSON, and
 * compares key lists taken from the JSON with name lists taken from the tables. Both lists are
 * vectors, so a missing, extra or moved key fails. The same JSON is then read back.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "review/review_record.h"
#include "wire/contract.h"

// The page's review types are made from the contract's member lists; the
// backend's writer must write those members, in that order, and no others.
namespace qm::review {
namespace {

std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

enum class Optional { Written, Left };

// Keeps the table's order. With members a, b (optional) and c, Left gives {a, c} and Written gives
// {a, b, c}.
std::vector<std::string> names(std::span<const wire::Member> members, Optional optional) {
  std::vector<std::string> out;
  for (const wire::Member& member : members) {
    if (!member.optional || optional == Optional::Written) out.emplace_back(member.name);
  }
  return out;
}

// The scan time is both stored and used as a switch: a set value also fills the document's
// withholding, family and log fields.
Review review_with(Mark mark, std::optional<std::uint64_t> scanned_at) {
  Review review;
  Document document;
  document.path = "/m/a.pdf";
  document.sha256 = std::string(64, 'a');
  document.bytes = 10;
  document.pages = {{612, 792}};
  document.scanned_at = scanned_at;
  document.marks.push_back(std::move(mark));
  // A review that withholds writes every optional member of its document.
  if (scanned_at) {
    document.withhold = produce::Withholding{"AC", "Advice"};
    document.withheld_pages = {{0, "WP", ""}};
    document.family = "F1";
    document.log = {
        .date = "2024-01-15", .author = "A", .recipients = "B", .type = "Memo", .description = "C"};
  }
  // The document is moved away here, so anything set on it later would not reach the review.
  review.documents.push_back(std::move(document));
  review.redact.kinds = {"ssn"};
  review.bates.position = "br";
  review.bates.digits = 6;
  return review;
}

// The fields must agree. `optional` applies to the document and to the mark alike, so Written
// needs a scan time and a mark with its optional values filled in, and Left needs neither.
struct MembersCase {
  const char* name;
  Mark mark;
  std::optional<std::uint64_t> scanned_at;
  Optional optional;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const MembersCase& c, std::ostream* out) {
  *out << c.name;
}

class ReviewMembers : public ::testing::TestWithParam<MembersCase> {};

TEST_P(ReviewMembers, AreTheContractsInItsOrder) {
  const MembersCase& c = GetParam();
  Json written = to_json(review_with(c.mark, c.scanned_at));
  const Json& document = written["documents"][0];
  const Json& mark = document["marks"][0];
  // Only the document and the mark follow the case's `optional`; the other objects have one fixed
  // expectation in both cases.
  EXPECT_EQ(keys_of(written), names(wire::members::kReviewRecord, Optional::Left));
  EXPECT_EQ(keys_of(document), names(wire::members::kReviewDoc, c.optional));
  EXPECT_EQ(keys_of(mark), names(wire::members::kReviewMark, c.optional));
  EXPECT_EQ(keys_of(mark["rects"][0]), names(wire::members::kRect, Optional::Left));
  EXPECT_EQ(keys_of(document["pages"][0]), names(wire::members::kPageSize, Optional::Left));
  EXPECT_EQ(keys_of(written["current"]), names(wire::members::kReviewPosition, Optional::Left));
  EXPECT_EQ(keys_of(written["redact"]), names(wire::members::kRedactSettings, Optional::Left));
  EXPECT_EQ(keys_of(written["bates"]), names(wire::members::kBates, Optional::Left));
  // The backend always writes whether load files are on.
  EXPECT_EQ(keys_of(written["output"]), names(wire::members::kReviewOutput, Optional::Written));
  // What it writes, it reads back.
  ASSERT_TRUE(review_from_json(written)) << review_from_json(written).error();
}

const pdf::Rect kRect{0.1f, 0.2f, 0.3f, 0.4f};

// The case names become part of the test names, so they must be unique and use only letters,
// digits and underscores. The second mark stops after its fifth value, which leaves its remaining
// members at their defaults.
INSTANTIATE_TEST_SUITE_P(
    Marks, ReviewMembers,
    ::testing::Values(MembersCase{"a_decided_misread_hit_of_a_scanned_document",
                                  {0,
                                   {kRect},
                                   "",
                                   MarkSource::Detected,
                                   true,
                                   "123-45-678B",
                                   "ssn",
                                   0.9f,
                                   true,
                                   Mark::CourtForm{
                                       {kRect}, "6789", "\u2022\u2022\u2022-\u2022\u2022-6789"},
                                   {kRect},
                                   "6789",
                                   "J.D.",
                                   true,
                                   "123-45-6788"},
                                  1765000000000u,
                                  Optional::Written},
                      MembersCase{"a_drawn_box_before_any_scan",
                                  {0, {kRect}, "PII", MarkSource::Box, true},
                                  std::nullopt,
                                  Optional::Left}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qm::review
