/*
 * Checks the review file from its text form to its life on disk. review_file_text turns a review
 * into JSON with document paths relative to the file where possible, write_review_file puts it in
 * place, and read_review_file sorts what it finds into usable, unusable or missing. An unusable
 * file can then be moved out of the way by keep_unusable_aside, which needs the stamp from that
 * earlier read. The tests also kill writers in the middle of a save to show that a whole review is
 * left.
 */
#include "review/review_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "fixtures/pdf_writer.h"
#include "fixtures/process.h"
#include "review/review_paths.h"
#include "state/kept_aside.h"

namespace qm::review {
namespace {

using testing::fresh_folder;
using testing::read_file;
using testing::write_file;

// Builds a review with one single-page document per path, in the order given, so that a document's
// index matches the index of its case.
Review review_of(const std::vector<std::string>& paths) {
  Review review;
  for (const std::string& path : paths) {
    Document document;
    document.path = path;
    document.sha256 = std::string(64, 'e');
    document.pages = {{612, 792}};
    review.documents.push_back(document);
  }
  return review;
}

// Also used as search text: one case below replaces it inside the finished JSON, so it must appear
// there exactly as written here.
const std::string kSaved = "2026-12-14T16:02:05.123Z";

TEST(ReviewFile, DocumentsBelowTheFilesFolderAreStoredRelativeToIt) {
  struct Case {
    std::string document;
    std::string stored;
    std::string resolved;  // read back from the same place
  };
  const std::filesystem::path file = "/home/ana/Matters/Acme/acme.quillmarch";
  // The folder is compared by whole path components: Acme2 begins with the letters of Acme but is
  // not below it. Dots are resolved first to decide, which turns Acme/./x/../c.pdf into c.pdf, yet
  // a path that ends up outside is stored with its dots untouched. None of these paths needs to
  // exist.
  const Case cases[] = {
      {"/home/ana/Matters/Acme/letter.pdf", "letter.pdf", "/home/ana/Matters/Acme/letter.pdf"},
      {"/home/ana/Matters/Acme/Exhibits/2024/a b.pdf", "Exhibits/2024/a b.pdf",
       "/home/ana/Matters/Acme/Exhibits/2024/a b.pdf"},
      {"/home/ana/Matters/Acme/./x/../c.pdf", "c.pdf", "/home/ana/Matters/Acme/c.pdf"},
      // Beside the folder, above it, or elsewhere: kept as given.
      {"/home/ana/Matters/Acme2/d.pdf", "/home/ana/Matters/Acme2/d.pdf",
       "/home/ana/Matters/Acme2/d.pdf"},
      {"/home/ana/Matters/e.pdf", "/home/ana/Matters/e.pdf", "/home/ana/Matters/e.pdf"},
      {"/home/ana/Matters/Acme/../Other/f.pdf", "/home/ana/Matters/Acme/../Other/f.pdf",
       "/home/ana/Matters/Acme/../Other/f.pdf"},
      {"/srv/share/g.pdf", "/srv/share/g.pdf", "/srv/share/g.pdf"},
  };
  std::vector<std::string> documents;
  for (const Case& c : cases) documents.push_back(c.document);
  auto text = review_file_text(review_of(documents), file, kSaved);
  auto json = parse_json(text);
  ASSERT_TRUE(json) << text;
  EXPECT_EQ((*json)["format"], "quillmarch-review");
  EXPECT_EQ((*json)["version"], 1);
  EXPECT_EQ((*json)["saved"], kSaved);
  for (std::size_t at = 0; at < std::size(cases); ++at) {
    const std::string stored = (*json)["review"]["documents"][at]["path"];
    EXPECT_EQ(stored, cases[at].stored) << cases[at].document;
    // Resolving the stored form against the same file must lead back to the document, whether it
    // was stored relative or absolute.
    EXPECT_EQ(resolved_path(stored, file), cases[at].resolved) << cases[at].document;
  }
  // Moved with its folder, the file finds its documents in the new place.
  EXPECT_EQ(resolved_path("Exhibits/2024/a b.pdf", "/mnt/usb/Acme/acme.quillmarch"),
            "/mnt/usb/Acme/Exhibits/2024/a b.pdf");
}

TEST(ReviewFile, WhatIsNotAWholeReviewIsUnusableAndNeverBlocksTheReader) {
  auto folder = fresh_folder("review-unusable");
  const std::string good = review_file_text(review_of({"/m/a.pdf"}), folder / "x", kSaved);
  // Changes the first occurrence in a copy of the good text. If the text sought is not there, find
  // gives npos and replace throws, so a change in the JSON's layout cannot quietly turn a case
  // into a test of the good file. The patterns hold no spaces after colons and so rely on compact
  // output.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    return text.replace(text.find(from), from.size(), to);
  };
  struct Case {
    std::string name;
    std::string text;
    std::string problem;  // the start of it
  };
  // Each case breaks one thing, and the expected problem shows which check caught it. The explicit
  // length of 8 counts both quotes and the NUL, which would otherwise end the string early. The
  // 100000 brackets must be stopped by the depth limit, before the parser reaches the end of the
  // text and reports a parse error instead.
  const Case cases[] = {
      {"empty", "", "[json.exception.parse_error.101]"},
      {"not JSON", "review", "[json.exception.parse_error.101]"},
      {"cut short", good.substr(0, good.size() / 2), "[json.exception.parse_error.101]"},
      {"text after it", good + "{}", "[json.exception.parse_error.101]"},
      {"bytes that are not UTF-8", with("/m/a.pdf", "/m/\xff\xfe.pdf"),
       "[json.exception.parse_error.101]"},
      {"a NUL byte", with("\"saved\"", std::string("\"sa\0ved\"", 8)),
       "[json.exception.parse_error.101]"},
      {"a duplicate member", with("\"version\":1", "\"version\":1,\"version\":1"),
       "duplicate member \"version\""},
      {"nesting without end", std::string(100000, '['), "nesting deeper than 64 levels"},
      {"another format", with("quillmarch-review", "quillmarch-state"), "it is not a review file"},
      {"a later version", with("\"version\":1", "\"version\":2"),
       "it is a review file of version 2, which this version of Quillmarch does not know"},
      {"no saved time", with("\"saved\"", "\"when\""), "review file: missing `saved`"},
      {"a saved time of another form", with(kSaved, "14 Dec 17:02"),
       "review file `saved`: expected a time such as"},
      {"a review out of shape", with("\"scanned\":false", "\"scanned\":\"no\""),
       "document 1 `scanned`: expected a boolean, found a string"},
      {"a relative note", saved_as_text("acme.quillmarch"),
       "a review file must be an absolute path ending in .quillmarch: acme.quillmarch"},
      {"a note with a review", with("\"saved\"", "\"saved_as\":\"/m/a.quillmarch\",\"saved\""),
       "review file: a note of where the review lives holds no review itself"},
  };
  for (const Case& c : cases) {
    write_file(folder / "review.json", c.text);
    auto read = read_review_file(folder / "review.json");
    EXPECT_EQ(read.condition, state::FileCondition::Unusable) << c.name;
    EXPECT_TRUE(read.problem.starts_with(c.problem)) << c.name << ": " << read.problem;
    // Only a file this program could never have written is damaged; one of
    // another kind or version is told apart.
    const bool foreign = c.name == "another format" || c.name == "a later version";
    EXPECT_EQ(read.damaged, !foreign) << c.name;
  }

  // Special files: refused without reading, and without waiting for a writer.
  std::filesystem::remove(folder / "review.json");
  ASSERT_EQ(::mkfifo((folder / "fifo.json").c_str(), 0600), 0);
  std::filesystem::create_directory(folder / "folder.json");
  {
    // Seeking to the cap and writing one byte gives a file of 16777217 bytes without writing 16
    // MiB of data. The inner block closes the stream, so the full size is on disk before the file
    // is read.
    std::ofstream sparse(folder / "huge.json", std::ios::binary);
    sparse.seekp(kReviewFileCap);  // one byte over the cap
    sparse.put('}');
  }
  const std::pair<std::string, std::string> special[] = {
      {"fifo.json", "it is not a regular file"},
      {"folder.json", "it is a folder"},
      {"huge.json", "it is larger than 16 MiB"},
  };
  for (const auto& [name, problem] : special) {
    auto read = read_review_file(folder / name);
    EXPECT_EQ(read.condition, state::FileCondition::Unusable) << name;
    EXPECT_EQ(read.problem, problem) << name;
    // Damage is a judgement on content, and here no content was read.
    EXPECT_FALSE(read.damaged) << name;
  }
  EXPECT_EQ(read_review_file(folder / "none.json").condition, state::FileCondition::Missing);
  // A path that runs through a plain file counts as missing, just like a name that is not in the
  // folder.
  EXPECT_EQ(read_review_file(folder / "huge.json" / "x").condition, state::FileCondition::Missing);

  write_file(folder / "review.json", good);
  auto usable = read_review_file(folder / "review.json");
  ASSERT_EQ(usable.condition, state::FileCondition::Usable) << usable.problem;
  // The content can hold more than one type, and std::get throws if the file was read as anything
  // other than a saved review.
  EXPECT_EQ(std::get<SavedReview>(usable.content).saved, kSaved);
}

TEST(ReviewFile, AReviewTooLargeToReadBackIsNeverWritten) {
  auto file = fresh_folder("review-too-large") / "review.json";
  // The writer accepts this text although it is no review, so it checks size but not meaning. The
  // short content makes it easy to see afterwards that the refused save left the file alone.
  ASSERT_TRUE(write_review_file(file, "{}", FileRole::Default));
  Review review = review_of({"/m/a.pdf"});
  // The mark's text alone fills the cap, so the JSON around it takes the file over. The size in
  // the message is rounded up: a little over 16 MiB is given as 17, since "16 MiB" would seem to
  // fit the limit.
  review.documents[0].marks.push_back({0, {{0, 0, 1, 1}}, std::string(kReviewFileCap, 'x')});
  auto written = write_review_file(file, review_file_text(review, file, kSaved), FileRole::Named);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(),
            "The review is too large to save (17 MiB; a review file holds at most 16 MiB).");
  EXPECT_EQ(read_file(file), "{}");
}

TEST(ReviewFile, WritersKilledMidSaveAlwaysLeaveAWholeReview) {
  auto folder = fresh_folder("review-crash");
  auto file = folder / "review.json";
  constexpr int kDocuments = 150;  // a few hundred kilobytes, so a save takes a while
  {
    Review first;
    first.documents.resize(kDocuments);
    for (int i = 0; i < kDocuments; ++i) {
      first.documents[i].path = "/matters/" + std::to_string(i) + ".pdf";
      first.documents[i].sha256 = std::string(64, 'a');
    }
    // A whole review is in place before the first round, so even a writer killed before finishing
    // one save must leave a usable file.
    ASSERT_TRUE(write_review_file(file, review_file_text(first, file, kSaved), FileRole::Default));
  }
  std::mt19937 random(2026);
  for (int round = 0; round < 8; ++round) {
    // Two copies of the program saving at once, as well as being killed.
    testing::BackgroundProcess first(
        {QUILLMARCH_REVIEW_SAVE_LOOP, file.string(), std::to_string(kDocuments)},
        folder / "first.out");
    testing::BackgroundProcess second(
        {QUILLMARCH_REVIEW_SAVE_LOOP, file.string(), std::to_string(kDocuments)},
        folder / "second.out");
    ASSERT_TRUE(first.started() && second.started());
    // Waits until both processes have written some output, so that the delays below are counted
    // from a point where both are running and not from their launch.
    while (read_file(folder / "first.out").empty() || read_file(folder / "second.out").empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The first process is killed after 5 to 64 milliseconds and the second up to 9 later, so the
    // second may go on saving after the first has died partway.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 60));
    first.signal_group(SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 10));
    second.signal_group(SIGKILL);
    // A process ended by a signal is reported as the negative signal number, so one that stopped
    // by itself fails here.
    ASSERT_EQ(first.wait(), -SIGKILL) << "round " << round;
    ASSERT_EQ(second.wait(), -SIGKILL) << "round " << round;

    auto loaded = read_review_file(file);
    ASSERT_EQ(loaded.condition, state::FileCondition::Usable)
        << "round " << round << ": " << loaded.problem;
    // Both processes were given the same count as the first review, so the number holds whichever
    // of them saved last.
    EXPECT_EQ(std::get<SavedReview>(loaded.content).review.documents.size(), kDocuments);
    // Output left over from this round could end the next round's wait before its processes had
    // started.
    std::filesystem::remove(folder / "first.out");
    std::filesystem::remove(folder / "second.out");
  }
}

TEST(ReviewFile, UnusableFilesAreKeptAsideUnderTheNextFreeName) {
  auto folder = fresh_folder("review-kept");
  auto file = folder / "review.json";
  // Earlier copies stay in place, so the number rises with each pass: damaged 0 goes to copy 0,
  // damaged 1 to copy 1 and damaged 2 to copy 2.
  for (unsigned n = 0; n < 3; ++n) {
    write_file(file, "damaged " + std::to_string(n));
    auto read_before = read_review_file(file);
    ASSERT_EQ(read_before.condition, state::FileCondition::Unusable);
    auto kept = keep_unusable_aside(file, *read_before.stamp);
    ASSERT_TRUE(kept) << kept.error();
    // The result has two layers: the outer one tells of an error, and the inner one is empty when
    // the file was left where it was.
    ASSERT_TRUE(*kept);
    EXPECT_EQ(**kept, state::kept_copy_path(file, n));
    EXPECT_EQ(read_file(**kept), "damaged " + std::to_string(n));
    EXPECT_FALSE(std::filesystem::exists(file));
  }

  // Another copy wrote a new version after this one read the old: the new
  // one stays where it is.
  write_file(file, "damaged again");
  auto stale = read_review_file(file);
  // Puts at least 10 milliseconds between reading the old version and writing the new one, so that
  // file times can tell them apart.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(write_review_file(file, saved_as_text("/m/acme.quillmarch"), FileRole::Default));
  auto kept = keep_unusable_aside(file, *stale.stamp);
  ASSERT_TRUE(kept) << kept.error();
  // No error, but nothing moved: the stamp belongs to the version that has since been replaced.
  EXPECT_FALSE(*kept);
  EXPECT_EQ(read_review_file(file).condition, state::FileCondition::Usable);
  // Copies 0 to 2 are taken by the loop above, so 3 is the name a mistaken move would have used.
  EXPECT_FALSE(std::filesystem::exists(state::kept_copy_path(file, 3)));
}

// A link left where the first copy would go points nowhere: a check that
// follows links finds no file there, yet the rename cannot use the name.
TEST(ReviewFile, TheKeptCopyIsNamedAsWrittenPastADanglingLink) {
  auto folder = fresh_folder("review-kept-link");
  auto file = folder / "review.json";
  std::filesystem::create_symlink(folder / "gone", state::kept_copy_path(file, 0));
  write_file(file, "damaged");
  auto read_before = read_review_file(file);
  ASSERT_EQ(read_before.condition, state::FileCondition::Unusable);
  auto kept = keep_unusable_aside(file, *read_before.stamp);
  ASSERT_TRUE(kept) << kept.error();
  ASSERT_TRUE(*kept);
  // The link holds number 0, so the copy gets number 1.
  EXPECT_EQ(**kept, state::kept_copy_path(file, 1));
  EXPECT_EQ(read_file(**kept), "damaged");
  // Asks about the link itself, because exists would follow it to the absent target and answer
  // false even with the link still there.
  EXPECT_TRUE(std::filesystem::is_symlink(state::kept_copy_path(file, 0)));
}

}  // namespace
}  // namespace qm::review
