/*
 * Checks how a job sent as JSON becomes a Job, and what error the sender gets when it cannot. Two
 * builders make a valid job; a test changes a member of it, hands it to read_job and looks at the
 * fields or at the text of the error. That text has to name the member at fault, so refusals are
 * checked by what it mentions or how it starts. Some jobs also go back through to_json and
 * read_job to show that a setting survives, and one goes through job_part to show what is held
 * back. check_numbering, limited_dpi and the JSON of ProgressEvent are tested directly, with no
 * job read first.
 */
#include "produce/job.h"

#include <gtest/gtest.h>

#include <tuple>

#include <functional>

#include "produce/job_limits.h"

namespace qm::produce {
namespace {

// The rest of the job is valid, so a refusal comes from the bates passed in or from a member the
// test sets afterwards. The bates may be an object or an array, since read_job takes either.
Json job_with_bates(Json bates) {
  return {{"docs", Json::array({{{"path", "/a.pdf"}}})},
          {"bates", std::move(bates)},
          {"out_dir", ""},
          {"name_by_bates", false},
          {"dpi", 200}};
}

// Optional members are filled in too, and the numbers lie inside the limits, so a test can erase
// or replace one key and know that it alone decides the outcome.
Json full_bates() {
  return {{"enabled", true}, {"prefix", "DOC"}, {"start", 1},
          {"digits", 6},     {"suffix", "-X"},  {"position", "br"},
          {"size", 10.5},    {"margin", 18},    {"legend", "CONFIDENTIAL"}};
}

// One job is written both ways and put through the same assertions. The object form also carries a
// member read_job does not know, which must not make it fail.
TEST(ReadJob, ObjectAndArrayFormsReadAlike) {
  Json object_form = {
      {"docs",
       Json::array(
           {{{"path", "/a.pdf"},
             {"redactions",
              Json::array(
                  {{{"page", 2},
                    {"rects", Json::array({{{"x", 0.1}, {"y", 0.2}, {"w", 0.3}, {"h", 0.4}}})},
                    {"label", "PII"}}})}}})},
      {"bates", full_bates()},
      {"out_dir", "/out"},
      {"name_by_bates", true},
      {"dpi", 300},
      {"unknown member", "ignored"}};
  // With no keys, the place in the array decides the member: docs, bates, out_dir, name_by_bates,
  // dpi; within a doc the path and then its redactions; within a redaction the page, rects and
  // label. Moving a value changes what it means.
  Json array_form = Json::array(
      {Json::array({Json::array(
           {"/a.pdf", Json::array({Json::array(
                          {2, Json::array({Json::array({0.1, 0.2, 0.3, 0.4})}), "PII"})})})}),
       Json::array({true, "DOC", 1, 6, "-X", "br", 10.5, 18, "CONFIDENTIAL"}), "/out", true, 300});

  for (const Json& form : {object_form, array_form}) {
    auto job = read_job(form);
    ASSERT_TRUE(job) << job.error();
    ASSERT_EQ(job->docs.size(), 1u);
    ASSERT_EQ(job->docs[0].redactions.size(), 1u);
    const Redaction& redaction = job->docs[0].redactions[0];
    EXPECT_EQ(redaction.page, 2);
    EXPECT_EQ(redaction.label, "PII");
    ASSERT_EQ(redaction.rects.size(), 1u);
    // The JSON holds 0.3 as a double, which differs from 0.3f, so this exact comparison holds only
    // because the value is narrowed to a float when read.
    EXPECT_EQ(redaction.rects[0].w, 0.3f);
    EXPECT_EQ(job->bates.prefix, "DOC");
    EXPECT_EQ(job->bates.suffix, "-X");
    EXPECT_EQ(job->bates.size, 10.5f);
    EXPECT_EQ(job->bates.legend, "CONFIDENTIAL");
    EXPECT_EQ(job->out_dir, "/out");
    EXPECT_TRUE(job->name_by_bates);
    EXPECT_EQ(job->dpi, 300);
  }
}

TEST(ReadJob, OptionalMembersMayBeLeftOut) {
  Json bates = full_bates();
  bates.erase("suffix");
  bates.erase("legend");
  auto job = read_job(job_with_bates(bates));
  ASSERT_TRUE(job) << job.error();
  EXPECT_EQ(job->bates.suffix, "");
  EXPECT_EQ(job->bates.legend, "");
  // The doc from job_with_bates has a path and no redactions member, which reads as an empty list
  // and not as an error.
  EXPECT_TRUE(job->docs[0].redactions.empty());

  // An array may stop after its last required member.
  auto short_array = read_job(job_with_bates(Json::array({false, "", 1, 1, "", "tl", 8, 4})));
  // Eight values reach as far as the margin, so only the ninth, the legend, is absent and reads as
  // empty.
  ASSERT_TRUE(short_array) << short_array.error();
  EXPECT_EQ(short_array->bates.position, "tl");
  EXPECT_EQ(short_array->bates.legend, "");

  // An empty list of rects is accepted as well; the label is the only thing left out here.
  Json redaction_without_label = Json::array({{{"page", 0}, {"rects", Json::array()}}});
  Json job_json = job_with_bates(full_bates());
  job_json["docs"][0]["redactions"] = redaction_without_label;
  auto unlabelled = read_job(job_json);
  ASSERT_TRUE(unlabelled) << unlabelled.error();
  EXPECT_EQ(unlabelled->docs[0].redactions[0].label, "");
}

// Each case spoils one thing in an otherwise valid job. The error must mention it, so that a job
// refused for some other reason does not pass the test.
TEST(ReadJob, RefusesMissingAndMistypedMembers) {
  struct Case {
    const char* what;
    Json job;
    const char* mentions;
  };
  Json no_position = full_bates();
  no_position.erase("position");
  Json big_dpi = job_with_bates(full_bates());
  // One more than sixteen bits can hold. It is refused on reading, whereas limited_dpi quietly
  // brings a value such as 1200 down to 600.
  big_dpi["dpi"] = 65536;
  Json fractional_start = full_bates();
  // Must be refused and not cut down to 1, which would number the pages from a start nobody sent.
  fractional_start["start"] = 1.5;
  Json negative_page = job_with_bates(full_bates());
  negative_page["docs"][0]["redactions"] = Json::array({{{"page", -1}, {"rects", Json::array()}}});
  Json rect_without_h = job_with_bates(full_bates());
  rect_without_h["docs"][0]["redactions"] =
      Json::array({{{"page", 0}, {"rects", Json::array({{{"x", 0}, {"y", 0}, {"w", 1}}})}}});
  Json no_docs = job_with_bates(full_bates());
  no_docs.erase("docs");
  Json size_as_text = full_bates();
  // Text that looks like a number is not converted.
  size_as_text["size"] = "10";

  // The short array ends after enabled, prefix and start, so digits is the first member missing
  // and the one named. The long one has ten values where the record has nine.
  const Case cases[] = {
      {"position missing", job_with_bates(no_position), "position"},
      {"array short of a required member", job_with_bates(Json::array({true, "DOC", 1})), "digits"},
      {"array too long", job_with_bates(Json::array({true, "", 1, 1, "", "br", 8, 4, "", "x"})),
       "at most 9"},
      {"dpi out of range", big_dpi, "dpi"},
      {"fractional start", job_with_bates(fractional_start), "start"},
      {"negative page", negative_page, "page"},
      {"rect without h", rect_without_h, "`h`"},
      {"no docs", no_docs, "docs"},
      {"size as text", job_with_bates(size_as_text), "size"},
      {"not a record", Json("job"), "job"},
  };
  for (const Case& c : cases) {
    auto job = read_job(c.job);
    ASSERT_FALSE(job) << c.what;
    EXPECT_NE(job.error().find(c.mentions), std::string::npos) << c.what << ": " << job.error();
  }
}

// Each text member of a job with a NUL inside: the system would cut a path
// or a name there, so the job is refused with the member named.
TEST(ReadJob, RefusesANulInEveryText) {
  // The length is given because a string built from the bare literal would end at the NUL and hold
  // only "x", leaving nothing to refuse.
  const std::string nul = std::string("x\0y", 3);
  struct Case {
    const char* mentions;
    std::function<void(Json&)> put;
  };
  // The fingerprint here is 63 letters and a NUL, 64 characters in all, so its length alone does
  // not give it away. The lambdas hold `nul` by reference, which is fine while they run inside
  // this test.
  const Case cases[] = {
      {"doc `path`", [&](Json& job) { job["docs"][0]["path"] = "/in/a" + nul + ".pdf"; }},
      {"redaction `label`",
       [&](Json& job) {
         job["docs"][0]["redactions"] =
             Json::array({{{"page", 0}, {"rects", Json::array()}, {"label", "PII" + nul}}});
       }},
      {"redaction `kept`",
       [&](Json& job) {
         job["docs"][0]["redactions"] = Json::array(
             {{{"page", 0}, {"rects", Json::array()}, {"label", ""}, {"kept", "67" + nul}}});
       }},
      {"redaction `text`",
       [&](Json& job) {
         job["docs"][0]["redactions"] = Json::array({{{"page", 0},
                                                      {"rects", Json::array()},
                                                      {"label", ""},
                                                      {"kind", "ssn"},
                                                      {"text", "123" + nul}}});
       }},
      {"bates `prefix`", [&](Json& job) { job["bates"]["prefix"] = "DOC" + nul; }},
      {"bates `suffix`", [&](Json& job) { job["bates"]["suffix"] = nul; }},
      {"bates `position`", [&](Json& job) { job["bates"]["position"] = std::string("b\0", 2); }},
      {"bates `legend`", [&](Json& job) { job["bates"]["legend"] = "CONFIDENTIAL" + nul; }},
      {"job `out_dir`", [&](Json& job) { job["out_dir"] = "/x/out" + std::string(1, '\0'); }},
      {"doc `sha256`", [&](Json& job) { job["docs"][0]["sha256"] = std::string(63, 'a') + '\0'; }},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so that the NUL put in by one case is gone before the next.
    Json job = job_with_bates(full_bates());
    c.put(job);
    auto read = read_job(job);
    ASSERT_FALSE(read) << c.mentions;
    EXPECT_TRUE(read.error().starts_with(c.mentions)) << c.mentions << ": " << read.error();
  }
}

// A stamped text is printed on every page and written into the load files,
// whose DAT separates its fields with U+0014: no control character in it
// can be shown or kept apart, so the job is refused with the character named.
TEST(ReadJob, RefusesControlCharactersInStampedTexts) {
  struct Case {
    const char* key;
    std::string value;
    const char* reason;  // empty when accepted
  };
  // The check has to go by characters and not bytes. U+0085 is refused although UTF-8 writes it as
  // two bytes, C2 85. The dash, E2 80 93, and the Ë, C3 8B, are accepted although they contain
  // bytes between 80 and 9F, which taken singly would look like control characters.
  const Case cases[] = {
      {"prefix", "DOC\x14", "bates `prefix`: contains a control character (U+0014)"},
      {"prefix", "\x1b[31mDOC", "bates `prefix`: contains a control character (U+001B)"},
      {"suffix", "-\r", "bates `suffix`: contains a control character (U+000D)"},
      {"suffix", "\xc2\x85", "bates `suffix`: contains a control character (U+0085)"},
      {"legend", "CONFIDENTIAL\nDO NOT COPY",
       "bates `legend`: contains a control character (U+000A)"},
      {"legend", "tab\there", "bates `legend`: contains a control character (U+0009)"},
      {"legend", "\x7f", "bates `legend`: contains a control character (U+007F)"},
      {"prefix", "ZOË-", ""},
      {"legend", "Confidential \xe2\x80\x93 subject to order", ""},
  };
  for (const Case& c : cases) {
    Json bates = full_bates();
    bates[c.key] = c.value;
    auto read = read_job(job_with_bates(bates));
    if (std::string_view(c.reason).empty()) {
      EXPECT_TRUE(read) << c.key << " " << c.value << ": " << read.error();
    } else {
      ASSERT_FALSE(read) << c.key << " " << c.value;
      // The whole message is compared, since the code of the character is the only clue to one
      // that cannot be seen.
      EXPECT_EQ(read.error(), c.reason);
    }
  }
}

// The numbering limits the page keeps its fields within, at and past each edge.
TEST(ReadJob, RefusesNumberingThePageWouldNeverSend) {
  struct Case {
    const char* key;
    Json value;
    bool accepted;
  };
  // Accepted ranges include both ends: digits 1 to 12, size 6 to 24, margin 4 to 72. The two huge
  // digit counts would turn negative or small if they were narrowed to a signed or shorter integer
  // before the range check, and could then slip past an upper limit.
  const Case cases[] = {
      {"digits", 0, false},
      {"digits", 1, true},
      {"digits", 12, true},
      {"digits", 13, false},
      {"digits", 4000000000u, false},
      {"digits", 18446744073709551615ull, false},
      {"size", 5.9, false},
      {"size", 6, true},
      {"size", 24, true},
      {"size", 24.5, false},
      {"size", 1e39, false},  // infinite as a 32-bit float
      {"margin", 3.5, false},
      {"margin", 4, true},
      {"margin", 72, true},
      {"margin", 73, false},
      {"position", "tc", true},
      {"position", "bl", true},
      {"position", "xx", false},
      {"position", "t", false},
      {"position", "brr", false},
  };
  for (const Case& c : cases) {
    Json bates = full_bates();
    bates[c.key] = c.value;
    auto read = read_job(job_with_bates(bates));
    std::string what = std::string(c.key) + " " + to_compact(c.value);
    EXPECT_EQ(static_cast<bool>(read), c.accepted) << what;
    if (!read) {
      // The word "expected" shows that the range check refused the value.
      EXPECT_TRUE(read.error().starts_with("bates `" + std::string(c.key) + "`: expected"))
          << what << ": " << read.error();
    }
  }
}

// A doc without a fingerprint reads as one with no value, which differs from an empty text. A
// fingerprint that is present must be exactly 64 lower-case hex digits.
TEST(ReadJob, AFingerprintIsOptionalAndMustLookLikeOne) {
  Json job = job_with_bates(full_bates());
  auto without = read_job(job);
  ASSERT_TRUE(without) << without.error();
  EXPECT_FALSE(without->docs[0].sha256);

  std::string print(64, 'a');
  job["docs"][0]["sha256"] = print;
  auto with = read_job(job);
  ASSERT_TRUE(with) << with.error();
  EXPECT_EQ(with->docs[0].sha256, print);

  // One fault each: a digit too few, upper case, and a letter outside a to f.
  for (const std::string& bad :
       {std::string(63, 'a'), std::string(64, 'A'), std::string(64, 'g')}) {
    job["docs"][0]["sha256"] = bad;
    auto refused = read_job(job);
    ASSERT_FALSE(refused) << bad;
    EXPECT_TRUE(refused.error().starts_with("doc `sha256`: expected 64 lower-case")) << bad;
  }
}

// The last number is start + pages - 1. Adding before subtracting can wrap: kMax + 1 is 0 in 64
// bits, though a single page numbered kMax still fits.
TEST(CheckNumbering, TheLastNumberMustFitSixtyFourBits) {
  constexpr std::uint64_t kMax = 18446744073709551615ull;
  struct Case {
    std::uint64_t start, pages;
    bool fits;
  };
  // From kMax - 9, ten pages end exactly on kMax and an eleventh passes it. From 1, kMax pages
  // just fit; from 2 they do not. With no pages there is no last number, so even the highest start
  // is accepted.
  const Case cases[] = {
      {kMax, 1, true}, {kMax, 2, false}, {kMax - 9, 10, true}, {kMax - 9, 11, false},
      {0, kMax, true}, {1, kMax, true},  {2, kMax, false},     {kMax, 0, true},
  };
  for (const Case& c : cases) {
    Bates bates;
    bates.start = c.start;
    auto checked = check_numbering(bates, c.pages);
    EXPECT_EQ(static_cast<bool>(checked), c.fits) << c.start << " + " << c.pages;
    if (!checked) {
      EXPECT_TRUE(checked.error().starts_with("bates `start`: ")) << checked.error();
    }
  }
}

// Values outside 100 to 600 are moved to the nearer end and not refused, zero included.
TEST(ReadJob, DpiIsLimitedForTheWork) {
  const std::pair<int, int> cases[] = {{0, 100},   {50, 100},   {100, 100},  {200, 200},
                                       {600, 600}, {1200, 600}, {65535, 600}};
  for (auto [sent, used] : cases) EXPECT_EQ(limited_dpi(sent), used) << sent;
}

// Searchable text on redacted pages is on unless the job turns it off, in
// either form of the record.
TEST(ReadJob, SearchableRedactedPagesAreOnUnlessTurnedOff) {
  Json absent = job_with_bates(full_bates());
  Json off = absent;
  off["searchable_redacted"] = false;
  // The sixth place of the job array is searchable_redacted. The bates inside is still an object,
  // so the two forms can be mixed, and an empty list of docs is read without complaint.
  Json array_off = Json::array({Json::array(), full_bates(), "", false, 200, false});
  const std::pair<Json, bool> cases[] = {{absent, true}, {off, false}, {array_off, false}};
  for (const auto& [form, searchable] : cases) {
    auto job = read_job(form);
    ASSERT_TRUE(job) << job.error();
    EXPECT_EQ(job->searchable_redacted, searchable) << form;
  }

  Json mistyped = absent;
  mistyped["searchable_redacted"] = "yes";
  auto refused = read_job(mistyped);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("searchable_redacted"), std::string::npos) << refused.error();
}

// A stamp has its backing and the pages keep their size unless the job
// says otherwise; what it says round-trips.
TEST(ReadJob, StampBackingIsOnAndStampMarginOffUnlessTurned) {
  Json absent = job_with_bates(full_bates());
  Json turned = absent;
  turned["stamp_backing"] = false;
  turned["stamp_margin"] = true;
  // The two flags always differ from each other, so reading one into the other's place fails in
  // both cases.
  const std::tuple<Json, bool, bool> cases[] = {{absent, true, false}, {turned, false, true}};
  for (const auto& [form, backing, margin] : cases) {
    auto job = read_job(form);
    ASSERT_TRUE(job) << job.error();
    EXPECT_EQ(std::pair(job->stamp_backing, job->stamp_margin), std::pair(backing, margin)) << form;
    // If to_json dropped either flag, the second reading would fall back to the default, and the
    // turned case would show it.
    auto again = read_job(to_json(*job));
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(std::pair(again->stamp_backing, again->stamp_margin), std::pair(backing, margin));
  }
  Json mistyped = absent;
  // A number does not stand in for true; the member has to be a boolean.
  mistyped["stamp_margin"] = 1;
  auto refused = read_job(mistyped);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("stamp_margin"), std::string::npos) << refused.error();
}

// The JSON is compared as text, because comparing parsed objects would not show a change in the
// order of the keys.
TEST(ProgressEvent, KeysInOrderWithANoteOnlyWhenThereIsOne) {
  EXPECT_EQ(to_compact(to_json(ProgressEvent{2, 5, 47, 100})),
            R"({"file":2,"files":5,"page":47,"pages":100})");
  EXPECT_EQ(to_compact(to_json(ProgressEvent{0, 1, 1, 1, "lowered"})),
            R"({"file":0,"files":1,"page":1,"pages":1,"note":"lowered"})");
  // The phase and the three check counts appear only once the phase is Check; the events above,
  // left in their default phase, have none of them. The file and page counts stay in place beside
  // them.
  ProgressEvent checking{1, 2, 8, 8};
  checking.phase = ProgressPhase::Check;
  checking.checked = 1;
  checking.checked_pages = 5;
  checking.check_pages = 8;
  EXPECT_EQ(to_compact(to_json(checking)),
            R"({"file":1,"files":2,"page":8,"pages":8,"phase":"check","checked":1,)"
            R"("checked_pages":5,"check_pages":8})");
}

}  // namespace
}  // namespace qm::produce

namespace qm::produce {
namespace {

// A court filing's redaction keeps what it leaves readable everywhere, and
// its full value only as far as the production itself: no step sees it.
TEST(ReadJob, KeptTextTravelsWithTheJobAndTheFullValueStaysWithTheProduction) {
  Json value = job_with_bates(full_bates());
  value["docs"][0]["redactions"] = Json::array({{{"page", 0},
                                                 {"rects", Json::array()},
                                                 {"label", ""},
                                                 {"kept", "6789"},
                                                 {"kind", "ssn"},
                                                 {"text", "123-45-6789"}}});
  value["reference_list"] = true;
  auto job = read_job(value);
  ASSERT_TRUE(job) << job.error();
  EXPECT_TRUE(job->reference_list);
  const Redaction& read = job->docs[0].redactions.at(0);
  EXPECT_EQ(std::tie(read.kept, read.kind, read.text), std::tie("6789", "ssn", "123-45-6789"));
  // to_json keeps the full value when the whole job is written out, so holding it back is the work
  // of job_part below.
  auto again = read_job(to_json(*job));
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->docs[0].redactions.at(0).text, "123-45-6789");
  EXPECT_TRUE(again->reference_list);

  Job part = job_part(*job, 0, 0, 1);
  const Redaction& sent = part.docs.at(0).redactions.at(0);
  EXPECT_EQ(sent.kept, "6789");
  EXPECT_TRUE(sent.kind.empty() && sent.text.empty());
  // The search is for the start of the number, which also catches a value cut short. Its last four
  // digits are left out of the search because the kept text rightly contains them.
  EXPECT_EQ(to_compact(to_json(part)).find("123-45"), std::string::npos);

  // Without the member, no reference list is made out to be wanted: the default is off.
  value.erase("reference_list");
  EXPECT_FALSE(read_job(value)->reference_list);
}

}  // namespace
}  // namespace qm::produce
