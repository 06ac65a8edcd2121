/*
 * Drives the save_review, load_review and recent_reviews commands against real files in a fresh
 * folder, checking both the answers and what is left on disk. document_at and review_of build the
 * review that is sent, and as_sent strips a loaded one back to that form so the two can be
 * compared whole. Which review file is in use is remembered by the dispatcher, while the reviews
 * themselves live in files; replacing the dispatcher therefore stands for a new start of the
 * program. The last test does the same through the built executable, one process per command.
 */
#include "commands/review_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "commands/call_helper.h"
#include "fixtures/pdf_writer.h"
#include "fixtures/process.h"
#include "pdf/fingerprint.h"
#include "review/saved_time.h"

namespace qm::commands {
namespace {

using testing::fresh_folder;
using testing::read_file;
using testing::write_file;

// A PDF of `pages` pages at `path`; answers the DOCUMENT a review keeps for
// it, with one mark per page, the first switched off.
Json document_at(const std::filesystem::path& path, int pages) {
  // The hash and the length below are taken from the very bytes written to the file, so a load
  // reports the document as "ok" until a test changes the file.
  std::string bytes = testing::build_pdf(std::vector<testing::PageSpec>(pages));
  write_file(path, bytes);
  Json document = {{"path", path.string()}, {"sha256", pdf::sha256_hex(bytes)},
                   {"bytes", bytes.size()}, {"pages", Json::array()},
                   {"scanned", false},      {"marks", Json::array()}};
  for (int page = 0; page < pages; ++page) {
    document["pages"].push_back({{"w", 612.0f}, {"h", 792.0f}});
    // Page 0's mark is off and the others are on, so a document of n pages adds n marks but only n
    // - 1 redactions to a summary; a single page adds none.
    document["marks"].push_back(
        {{"page", page},
         {"rects", Json::array({{{"x", 0.1f}, {"y", 0.2f}, {"w", 0.3f}, {"h", 0.05f}}})},
         {"label", "PII"},
         {"source", "manual"},
         {"on", page != 0}});
  }
  return document;
}

// Everything but the documents is fixed, so two reviews built here differ only in their documents,
// and a comparison with a loaded review also covers the settings.
Json review_of(Json documents) {
  return {{"documents", std::move(documents)},
          {"current", {{"document", 0}, {"page", 0}}},
          {"redact", {{"kinds", {"ssn", "email"}}, {"terms", "Acme"}}},
          {"bates",
           {{"enabled", true},
            {"prefix", "ACME"},
            {"start", 7},
            {"digits", 6},
            {"suffix", ""},
            {"position", "br"},
            {"size", 10.0f},
            {"margin", 18.0f},
            {"legend", ""}}},
          {"output", {{"name_by_bates", true}, {"dpi", 200}, {"load_files", true}}}};
}

// The review as load_review answers it, without what it adds for the page.
Json as_sent(Json review) {
  // `review` is a copy, so the caller can still check the added keys afterwards. Erasing a key
  // that is absent does nothing, which matters for `problem`: only unreadable documents carry it.
  for (Json& document : review["documents"]) {
    document.erase("name");
    document.erase("status");
    document.erase("problem");
  }
  return review;
}

// The members depend on their order: the paths build on `folder`, and `store` comes before
// `dispatcher` so that it is destroyed after it. Nothing here may create `config`, because the
// test of the arguments ends by checking that it does not exist.
class ReviewCommands : public ::testing::Test {
 protected:
  std::filesystem::path folder = fresh_folder("review-commands");
  std::filesystem::path config = folder / "config" / "Quillmarch";
  std::filesystem::path default_file = config / "review.json";
  state::Store store{config / "state.json", state::State{.install_id = "id"}};
  // A new dispatcher is a new start of the program.
  std::unique_ptr<Dispatcher> dispatcher = std::make_unique<Dispatcher>(review_commands(), 2);

  // The new dispatcher is built before the assignment destroys the old one, so two exist for a
  // moment. The load that follows comes after the old one has gone, and with it its hold on the
  // review.
  void restart() { dispatcher = std::make_unique<Dispatcher>(review_commands(), 2); }

  // Each call gets a context of its own that holds only the store, so whatever carries over from
  // one call to the next is in the dispatcher, the store or the files.
  Answer run(const std::string& name, const Json& args) {
    CommandContext context;
    context.store = &store;
    return testing::call(*dispatcher, name, args, context);
  }
  // The answer's JSON, or the error as a string starting with "error: ".
  Json answer(const std::string& name, const Json& args) {
    // A failure becomes a JSON string, while a saved or loaded review is an object and "nothing to
    // load" is null. That is why tests ask is_object() before they look inside, and print the
    // answer when it is not one.
    auto answered = run(name, args);
    return answered ? testing::json_of(*answered) : Json("error: " + answered.error().message);
  }
  // Leaving `path` out and passing "" mean different things: without it the save goes to the file
  // in use, which may be a named one, while "" returns to the default file.
  Json save(const Json& review, std::optional<std::string> path = std::nullopt) {
    Json args = {{"review", review}};
    if (path) args["path"] = *path;
    return answer("save_review", args);
  }
  // The empty `path` selects the default file, and `start_new` asks that the review being replaced
  // be kept among the recent ones first.
  Json start_new(const Json& review) {
    return answer("save_review", {{"review", review}, {"path", ""}, {"start_new", true}});
  }
  // Without a path this loads the review in progress, following the default file's note to a named
  // review if there is one; with a path it opens exactly that file.
  Json load(std::optional<std::string> path = std::nullopt) {
    Json args = Json::object();
    if (path) args["path"] = *path;
    return answer("load_review", args);
  }
};

TEST_F(ReviewCommands, ASavedReviewComesBackAtTheNextStartWithItsSummary) {
  EXPECT_EQ(load(), Json(nullptr)) << "no review yet";
  Json review = review_of(
      {document_at(folder / "in" / "a.pdf", 2), document_at(folder / "in" / "b b.pdf", 3)});
  Json saved = save(review);
  ASSERT_TRUE(saved.is_object()) << saved;
  EXPECT_EQ(saved["path"], default_file.string());
  EXPECT_TRUE(review::is_saved_time(saved["saved"].get<std::string>())) << saved;

  // A save killed mid-write long ago left its temporary file.
  auto stale = config / "review.json.tmp.AbC123";
  write_file(stale, "{");
  // The time is set after the write, since writing would make the file new again. The load below
  // is expected to delete it as a leftover.
  std::filesystem::last_write_time(
      stale, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));

  // After this the review can only come from the file, not from anything the first dispatcher
  // remembered.
  restart();
  Json loaded = load();
  ASSERT_TRUE(loaded.is_object()) << loaded;
  EXPECT_EQ(loaded["path"], default_file.string());
  EXPECT_EQ(loaded["saved"], saved["saved"]);
  // Pages are 2 + 3 = 5. Redactions count only the marks that are on: 1 of 2 in the first document
  // and 2 of 3 in the second, so 3 and not 5.
  EXPECT_EQ(loaded["summary"], Json({{"documents", 2}, {"pages", 5}, {"redactions", 3}}));
  EXPECT_EQ(as_sent(loaded["review"]), review);
  EXPECT_EQ(loaded["review"]["documents"][1]["name"], "b b.pdf");
  EXPECT_EQ(loaded["review"]["documents"][1]["status"], "ok");
  EXPECT_FALSE(std::filesystem::exists(stale));
}

TEST_F(ReviewCommands, ANewReviewKeepsTheOneItReplacesAmongTheRecentReviews) {
  EXPECT_EQ(answer("recent_reviews", Json::object()), Json::array()) << "none yet";
  // The second document lies in `config`, next to the default file, so its stored path is relative
  // to that folder. The copy is kept elsewhere, and must still lead to the same place.
  Json first =
      review_of({document_at(folder / "in" / "a.pdf", 2), document_at(config / "b.pdf", 1)});
  ASSERT_TRUE(save(first).is_object());
  ASSERT_TRUE(start_new(review_of(Json::array())).is_object());

  Json recent = answer("recent_reviews", Json::object());
  ASSERT_EQ(recent.size(), 1u) << recent;
  // The one redaction is on the second page of a.pdf; the single mark of b.pdf is off. The summary
  // and names describe the replaced review, not the empty one now in progress.
  EXPECT_EQ(recent[0]["summary"], Json({{"documents", 2}, {"pages", 3}, {"redactions", 1}}));
  EXPECT_EQ(recent[0]["names"], Json({"a.pdf", "b.pdf"}));
  EXPECT_EQ(load()["review"]["documents"].size(), 0u) << "the default file holds the new one";

  // The copy opens as a review of its own, its documents where they were,
  // also the one that lay beside the default file and was stored relative to it.
  Json copy = load(recent[0]["path"].get<std::string>());
  ASSERT_TRUE(copy.is_object()) << copy;
  // Comparing whole reviews also compares the paths, so both documents must come back with the
  // absolute paths they were saved with.
  EXPECT_EQ(as_sent(copy["review"]), first);
  EXPECT_EQ(copy["review"]["documents"][1]["status"], "ok");
}

TEST_F(ReviewCommands, ACopyStartedBesideOneKeepingTheReviewStartsAReviewOfItsOwn) {
  ASSERT_TRUE(save(review_of({document_at(folder / "in" / "a.pdf", 1)})).is_object());
  ASSERT_TRUE(load().is_object()) << "this copy keeps it from now on";
  // A second dispatcher over the same store and folder stands for a second copy of the program
  // running at the same time.
  auto beside = std::make_unique<Dispatcher>(review_commands(), 2);
  CommandContext context;
  context.store = &store;
  auto offered = testing::call(*beside, "load_review", Json::object(), context);
  ASSERT_TRUE(offered) << offered.error().message;
  // The second copy gets null, the same answer as when nothing is saved, and not an error: it
  // simply starts with a review of its own.
  EXPECT_EQ(testing::json_of(*offered), Json(nullptr));

  // Destroying the dispatcher gives up its hold on the review. The same `beside` then finds it, so
  // an earlier null does not settle the matter for later loads.
  dispatcher.reset();  // the first copy ends
  offered = testing::call(*beside, "load_review", Json::object(), context);
  ASSERT_TRUE(offered) << offered.error().message;
  EXPECT_EQ(testing::json_of(*offered)["summary"]["documents"], 1);
}

TEST_F(ReviewCommands, ANamedReviewOpenedInsteadKeepsTheOneItsNoteReplaces) {
  ASSERT_TRUE(save(review_of({document_at(folder / "in" / "a.pdf", 1)})).is_object());
  auto named = folder / "Matters" / "b.quillmarch";
  // Neither document lies in this folder, so writing them has not created it.
  std::filesystem::create_directories(named.parent_path());
  Json saved =
      answer("save_review", {{"review", review_of({document_at(folder / "in" / "b.pdf", 1)})},
                             {"path", named.string()},
                             {"start_new", true}});
  ASSERT_TRUE(saved.is_object()) << saved;
  ASSERT_EQ(saved["path"], named.string()) << saved;
  // Saving under a name turns the default file into a note pointing there. That overwrites the
  // review of a.pdf, which is why `start_new` has to keep a copy even though the new review goes
  // to another file.
  EXPECT_TRUE(read_file(default_file).find("saved_as") != std::string::npos);
  Json recent = answer("recent_reviews", Json::object());
  ASSERT_EQ(recent.size(), 1u) << recent;
  EXPECT_EQ(recent[0]["names"], Json({"a.pdf"}));
}

TEST_F(ReviewCommands, OnlyTheTenNewestReplacedReviewsAreKeptNewestFirst) {
  // The first start finds nothing to replace, and each later one keeps the review before it:
  // twelve starts make copies of 1 to 11. With a limit of ten the copy of 1 is dropped, leaving 11
  // down to 2.
  for (int n = 1; n <= 12; ++n) {
    Json review = review_of({document_at(folder / "in" / (std::to_string(n) + ".pdf"), 1)});
    ASSERT_TRUE(start_new(review).is_object()) << n;
  }
  Json recent = answer("recent_reviews", Json::object());
  ASSERT_EQ(recent.size(), 10u) << recent;
  // The twelfth is the one in progress; the eleventh the newest copy.
  EXPECT_EQ(recent[0]["names"], Json({"11.pdf"}));
  EXPECT_EQ(recent[9]["names"], Json({"2.pdf"}));
}

TEST_F(ReviewCommands, ANewReviewIsNotWrittenWhenTheOneItReplacesCannotBeKept) {
  Json first = review_of({document_at(folder / "in" / "a.pdf", 2)});
  ASSERT_TRUE(save(first).is_object());
  // A regular file under this name prevents the folder for the copies from being made. The order
  // matters here: the copy must succeed before the default file is touched, or the last review
  // would be lost.
  write_file(config / "Recent reviews", "a file where the folder goes");
  Json refused = start_new(review_of(Json::array()));
  ASSERT_TRUE(refused.is_string()) << refused;
  // Only the beginning is compared; the rest of the message is left open.
  EXPECT_TRUE(refused.get<std::string>().starts_with(
      "error: The new review was not saved, so as not to replace the last one"))
      << refused;
  EXPECT_EQ(as_sent(load()["review"]), first);
}

TEST_F(ReviewCommands, StartingNewWithNothingSavedOrAnEmptyReviewKeepsNoCopy) {
  ASSERT_TRUE(start_new(review_of(Json::array())).is_object());
  // The first start had no file to replace; this one replaces a file whose review has no
  // documents. Neither is worth a copy, so the list stays empty.
  ASSERT_TRUE(start_new(review_of(Json::array())).is_object());
  EXPECT_EQ(answer("recent_reviews", Json::object()), Json::array());
  // `start_new` must be a boolean; a string is refused and not read as true.
  EXPECT_TRUE(answer("save_review", {{"review", review_of(Json::array())}, {"start_new", "yes"}})
                  .get<std::string>()
                  .starts_with("error: invalid args `start_new`"));
}

TEST_F(ReviewCommands, EachDocumentSaysWhetherItsFileStillHoldsTheReviewedBytes) {
  struct Case {
    std::string name;
    // Receives the path of the case's own document, after the review has been saved.
    std::function<void(const std::filesystem::path&)> change;
    std::string status;
  };
  const Case cases[] = {
      {"untouched", [](const auto&) {}, "ok"},
      {"touched but the same",
       [](const auto& path) {
         // Only the time changes and the bytes stay, so a newer file alone must not count as
         // "changed".
         std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now());
       },
       "ok"},
      {"one byte more", [](const auto& path) { std::ofstream(path, std::ios::app) << ' '; },
       "changed"},
      {"emptied", [](const auto& path) { std::ofstream(path, std::ios::trunc); }, "changed"},
      {"deleted", [](const auto& path) { std::filesystem::remove(path); }, "missing"},
      {"its folder deleted",
       [](const auto& path) { std::filesystem::remove_all(path.parent_path()); }, "missing"},
      {"a folder in its place",
       [](const auto& path) {
         // The file has to go first, since a folder cannot be created under a name that is taken.
         std::filesystem::remove(path);
         std::filesystem::create_directory(path);
       },
       "unreadable"},
      {"a FIFO in its place",
       [](const auto& path) {
         // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a
         // load that opened it that way would hang.
         std::filesystem::remove(path);
         ::mkfifo(path.c_str(), 0600);
       },
       "unreadable"},
  };
  Json documents = Json::array();
  for (std::size_t at = 0; at < std::size(cases); ++at) {
    // Every document gets a numbered folder of its own, so the case that deletes the whole folder
    // cannot disturb the others.
    documents.push_back(document_at(folder / std::to_string(at) / "doc.pdf", 2));
  }
  ASSERT_TRUE(save(review_of(documents)).is_object());
  // The changes come after the save, so the review holds the hash and size of the original files
  // and the load has something to differ from.
  for (std::size_t at = 0; at < std::size(cases); ++at) {
    cases[at].change(folder / std::to_string(at) / "doc.pdf");
  }

  Json loaded = load();
  ASSERT_TRUE(loaded.is_object()) << loaded;
  for (std::size_t at = 0; at < std::size(cases); ++at) {
    const Json& document = loaded["review"]["documents"][at];
    EXPECT_EQ(document["status"], cases[at].status) << cases[at].name;
    EXPECT_EQ(document["marks"].size(), 2u) << cases[at].name << ": its marks come back";
    // `problem` is the reason a file could not be read; "changed" and "missing" say enough by
    // themselves and carry none.
    EXPECT_EQ(document.contains("problem"), cases[at].status == "unreadable") << cases[at].name;
  }
  // Index 6 is the case with a folder in the document's place, counting from 0; a case inserted
  // before it would shift this number.
  EXPECT_EQ(loaded["review"]["documents"][6]["problem"],
            "Could not open this PDF (Is a directory (os error 21)).");
}

TEST_F(ReviewCommands, ANamedReviewIsFollowedByLaterSavesAndAtTheNextStart) {
  auto matter = folder / "Matters" / "Acme";
  auto named = matter / "Acme.QuillMarch";  // as some file choosers give it
  Json review = review_of({document_at(matter / "Exhibits" / "a.pdf", 2),
                           document_at(folder / "elsewhere" / "b.pdf", 1)});
  Json saved = save(review, named.string());
  ASSERT_EQ(saved["path"], named.string()) << saved;
  auto on_disk = parse_json(read_file(named));
  ASSERT_TRUE(on_disk);
  // A document at or below the review's own folder is stored relative to it, here without the
  // leading Matters/Acme. One outside it keeps its absolute path.
  EXPECT_EQ((*on_disk)["review"]["documents"][0]["path"], "Exhibits/a.pdf");
  EXPECT_EQ((*on_disk)["review"]["documents"][1]["path"],
            (folder / "elsewhere" / "b.pdf").string());
  // The default file now holds no review at all, only the note that a start without a path
  // follows. The whole text is compared, so the order of its keys counts too.
  EXPECT_EQ(read_file(default_file),
            R"({"format":"quillmarch-review","version":1,"saved_as":")" + named.string() + "\"}");

  // Autosave follows the named file.
  review["documents"][0]["marks"][0]["on"] = true;
  // No path is given, so the dispatcher's memory of the last named save decides where this goes.
  EXPECT_EQ(save(review)["path"], named.string());
  EXPECT_EQ((*parse_json(read_file(named)))["review"]["documents"][0]["marks"][0]["on"], true);

  restart();
  Json loaded = load();
  ASSERT_TRUE(loaded.is_object()) << loaded;
  EXPECT_EQ(loaded["path"], named.string());
  EXPECT_EQ(as_sent(loaded["review"]), review);
  EXPECT_EQ(save(review)["path"], named.string()) << "the next start saves where it continued";

  // The matter folder moves; opened from its new place, the review finds
  // the documents that moved with it.
  auto moved = folder / "Archive" / "Acme";
  std::filesystem::create_directories(moved.parent_path());
  // The note in the default file still names the old place, so the load after this has to be given
  // the new path.
  std::filesystem::rename(matter, moved);
  restart();
  loaded = load((moved / "Acme.QuillMarch").string());
  ASSERT_TRUE(loaded.is_object()) << loaded;
  // The stored "Exhibits/a.pdf" is resolved against the folder the review was opened from. The
  // second document stayed where it was, and its absolute path still holds.
  EXPECT_EQ(loaded["review"]["documents"][0]["path"], (moved / "Exhibits" / "a.pdf").string());
  EXPECT_EQ(loaded["review"]["documents"][0]["status"], "ok");
  EXPECT_EQ(loaded["review"]["documents"][1]["status"], "ok");

  // Starting a new review goes back to the default file; the named one stays.
  std::string kept = read_file(moved / "Acme.QuillMarch");
  EXPECT_EQ(save(review_of(Json::array()), "")["path"], default_file.string());
  // Once "" has chosen the default file, a save without a path stays there; otherwise the next
  // autosave would overwrite the named review.
  EXPECT_EQ(save(review_of(Json::array()))["path"], default_file.string());
  EXPECT_EQ(read_file(moved / "Acme.QuillMarch"), kept);
  EXPECT_EQ(load()["summary"]["documents"], 0);
}

TEST_F(ReviewCommands, AnUnusableDefaultReviewIsKeptAsideAndTheNextLoadStartsAfresh) {
  struct Case {
    std::string name;
    std::function<void(const std::filesystem::path&)> make;
    std::string said;  // what the message says of the file after its name
  };
  const std::string damaged = R"({"format":"quillmarch-review",)";
  const Case cases[] = {
      // What the parser stopped at means nothing to the user.
      {"damaged", [&](const auto& path) { write_file(path, damaged); },
       " is damaged and could not be opened"},
      {"out of shape",
       [](const auto& path) {
         // This is valid JSON of the right format and version, but it has no review and `saved` is
         // no time. It gets the same message as text that does not parse.
         write_file(path, R"({"format":"quillmarch-review","version":1,"saved":"x"})");
       },
       " is damaged and could not be opened"},
      {"a FIFO", [](const auto& path) { ::mkfifo(path.c_str(), 0600); },
       " cannot be used (it is not a regular file)"},
      {"a folder", [](const auto& path) { std::filesystem::create_directories(path / "inside"); },
       " cannot be used (it is a folder)"},
      {"too large",
       [](const auto& path) {
         std::ofstream sparse(path, std::ios::binary);
         // Seeking to 64 << 20 (67108864) and writing one byte gives a file of 64 MiB and one
         // byte, well over the 16 MiB limit, without writing the stretch in between.
         sparse.seekp(64 << 20);
         sparse.put('x');
       },
       " cannot be used (it is larger than 16 MiB)"},
      {"of a later version",
       [](const auto& path) { write_file(path, R"({"format":"quillmarch-review","version":2})"); },
       " cannot be used (it is a review file of version 2, which this version of Quillmarch does "
       "not know)"},
  };
  const std::string kept_aside = "; it was kept aside as " + default_file.string() + ".bad.";
  for (const Case& c : cases) {
    // Each case starts with an empty folder, so neither the file nor the `.bad` left by the case
    // before can decide the result.
    std::filesystem::remove_all(config);
    std::filesystem::create_directories(config);
    c.make(default_file);
    restart();
    const std::string error = load().get<std::string>();
    EXPECT_EQ(error, "error: The saved review " + default_file.string() + c.said + kept_aside)
        << c.name;
    EXPECT_FALSE(std::filesystem::exists(default_file)) << c.name;
    // exists() is true for any kind of file, which is needed as the thing set aside may be a FIFO
    // or a folder.
    EXPECT_TRUE(std::filesystem::exists(default_file.string() + ".bad")) << c.name;
    if (c.name == "damaged") {
      EXPECT_EQ(read_file(default_file.string() + ".bad"), damaged) << "kept as it was";
    }
    // The same dispatcher loads again: with the bad file out of the way it finds nothing, and the
    // save after it can use the default name.
    EXPECT_EQ(load(), Json(nullptr)) << c.name;
    EXPECT_EQ(save(review_of(Json::array()))["path"], default_file.string()) << c.name;
  }
}

TEST_F(ReviewCommands, ANamedFileThatHoldsNoReviewIsRefusedAndLeftAlone) {
  auto named = folder / "Matters" / "acme.quillmarch";
  write_file(named, "not a review");
  const std::string refused = load(named.string()).get<std::string>();
  EXPECT_EQ(refused, "error: Cannot open the review " + named.string() + ": it is damaged.");
  // Unlike the default file, a file the user named is not moved aside: it keeps both its name and
  // its bytes.
  EXPECT_EQ(read_file(named), "not a review");
  EXPECT_FALSE(std::filesystem::exists(named.string() + ".bad"));
  EXPECT_EQ(load((folder / "none.quillmarch").string()),
            "error: Cannot open the review " + (folder / "none.quillmarch").string() +
                ": No such file or directory (os error 2).");
  // Two stored paths for one place, as only a hand-made file can hold.
  auto twice = folder / "Matters" / "twice.quillmarch";
  ASSERT_TRUE(save(review_of({document_at(folder / "Matters" / "a.pdf", 1),
                              document_at(folder / "Matters" / "b.pdf", 1)}),
                   twice.string())
                  .is_object());
  auto file = *parse_json(read_file(twice));
  ASSERT_EQ(file["review"]["documents"][0]["path"], "a.pdf");
  // Document 1 is stored as the relative "a.pdf" and document 2 now as the absolute path of the
  // same file. The two texts differ, so the repeat shows only once stored paths have been
  // resolved.
  file["review"]["documents"][1]["path"] = (folder / "Matters" / "a.pdf").string();
  write_file(twice, to_compact(file));
  EXPECT_EQ(load(twice.string()),
            "error: Cannot open the review " + twice.string() + ": document 2 `path`: \"" +
                (folder / "Matters" / "a.pdf").string() + "\" is listed twice.");

  // The default file still takes the saves.
  ASSERT_EQ(save(review_of(Json::array()), "")["path"], default_file.string());
  EXPECT_EQ(save(review_of(Json::array()))["path"], default_file.string());

  // The note of a named file that has gone leaves the default in use.
  ASSERT_EQ(save(review_of(Json::array()), (folder / "gone.quillmarch").string())["path"],
            (folder / "gone.quillmarch").string());
  // The note in the default file remains and now points to nothing, which is what the next start
  // runs into.
  std::filesystem::remove(folder / "gone.quillmarch");
  restart();
  EXPECT_EQ(load(), "error: The review in progress was saved as " +
                        (folder / "gone.quillmarch").string() +
                        ", which cannot be opened: No such file or directory (os error 2).");
  // After the failed load, saves go to the default file; they do not bring the lost named file
  // back.
  EXPECT_EQ(save(review_of(Json::array()))["path"], default_file.string());
  EXPECT_FALSE(std::filesystem::exists(folder / "gone.quillmarch"));
}

TEST_F(ReviewCommands, ArgumentsAreCheckedBeforeAnythingIsWritten) {
  Json review = review_of({document_at(folder / "a.pdf", 1)});
  Json damaged = review;
  // The document has one page, so 0 is the only valid page. The message counts documents and marks
  // from 1, though it gives the page as it was sent.
  damaged["documents"][0]["marks"][0]["page"] = 1;
  Json relative = review;
  relative["documents"][0]["path"] = "a.pdf";
  struct Case {
    std::string command;
    Json args;
    std::string error;
  };
  // The part shared by all refused save paths; each case appends the path exactly as it was sent.
  const std::string bad_name =
      "error: invalid args `path` for command `save_review`: a review file must be an absolute "
      "path ending in .quillmarch: ";
  // The path with the NUL passes its length by hand: 4 characters, the NUL and the 11 of
  // ".quillmarch" make 16. Without the length the string would end at "/m/a". Also refused are a
  // name that is only the extension and a path ending in a slash.
  const Case cases[] = {
      {"save_review", Json::object(), "error: command save_review missing required key review"},
      {"save_review",
       {{"review", damaged}},
       "error: invalid args `review` for command `save_review`: document 1, mark 1 `page`: "
       "expected below 1, found 1"},
      {"save_review",
       {{"review", relative}},
       "error: invalid args `review` for command `save_review`: document 1 `path`: expected an "
       "absolute path, found \"a.pdf\""},
      {"save_review",
       {{"review", "{}"}},
       "error: invalid args `review` for command `save_review`: review: expected an object, "
       "found a string"},
      {"save_review",
       {{"review", review}, {"path", "acme.quillmarch"}},
       bad_name + "acme.quillmarch"},
      {"save_review", {{"review", review}, {"path", "/m/acme.json"}}, bad_name + "/m/acme.json"},
      {"save_review",
       {{"review", review}, {"path", "/m/.quillmarch"}},
       bad_name + "/m/.quillmarch"},
      {"save_review",
       {{"review", review}, {"path", "/m/acme.quillmarch/"}},
       bad_name + "/m/acme.quillmarch/"},
      {"save_review",
       {{"review", review}, {"path", std::string("/m/a\0.quillmarch", 16)}},
       "error: invalid args `path` for command `save_review`: the text holds a NUL character "
       "(U+0000)"},
      {"save_review",
       {{"review", review}, {"path", 7}},
       "error: invalid args `path` for command `save_review`: expected a string, found 7"},
      {"load_review",
       {{"path", "../acme.quillmarch"}},
       "error: invalid args `path` for command `load_review`: a review file must be an absolute "
       "path ending in .quillmarch: ../acme.quillmarch"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(answer(c.command, c.args), c.error) << to_compact(c.args).substr(0, 200);
  }
  EXPECT_FALSE(std::filesystem::exists(config)) << "nothing was written";
}

TEST_F(ReviewCommands, TheProgramKeepsTheReviewInItsConfigurationFolder) {
  Json review = review_of({document_at(folder / "a.pdf", 2)});
  const char* before = std::getenv("XDG_CONFIG_HOME");
  // The value is copied before setenv, which may invalidate what getenv returned. Later `before`
  // is only compared with null, to tell a variable that was unset from one that was empty.
  const std::string restore = before != nullptr ? before : "";
  ::setenv("XDG_CONFIG_HOME", (folder / "home-config").c_str(), 1);
  auto saved = testing::run_process(
      {QUILLMARCH_EXE, "call", "save_review", to_compact({{"review", review}})});
  auto loaded = testing::run_process({QUILLMARCH_EXE, "call", "load_review"});
  // A FIFO where the review should be neither blocks nor is read.
  auto kept = folder / "home-config" / "Quillmarch" / "review.json";
  // mkfifo fails when the name is taken, so the saved review is moved out of the way first.
  std::filesystem::rename(kept, folder / "review copy.json");
  ::mkfifo(kept.c_str(), 0600);
  auto fifo = testing::run_process({QUILLMARCH_EXE, "call", "load_review"});
  // The environment is put back before the first assertion, because a failing ASSERT leaves the
  // test at once and later tests would see the changed folder.
  if (before != nullptr) {
    ::setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }

  ASSERT_EQ(saved.exit_code, 0) << saved.err;
  EXPECT_EQ((*parse_json(saved.out))["path"], kept.string());
  ASSERT_EQ(loaded.exit_code, 0) << loaded.err;
  auto answer = parse_json(loaded.out);
  ASSERT_TRUE(answer) << loaded.out;
  EXPECT_EQ(as_sent((*answer)["review"]), review);
  EXPECT_EQ((*answer)["review"]["documents"][0]["status"], "ok");
  // On the command line a failure is exit code 1 with the bare message and a line break on the
  // error stream.
  EXPECT_EQ(fifo.exit_code, 1);
  EXPECT_EQ(fifo.err, "The saved review " + kept.string() +
                          " cannot be used (it is not a regular file); it was kept aside as " +
                          kept.string() + ".bad.\n");
}

}  // namespace
}  // namespace qm::commands
