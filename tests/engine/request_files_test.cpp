/*
 * Checks how RequestFiles opens the files a request names and answers later asks to stage, place
 * or make something on disk. Each test builds an EngineRequest, passes it to open_for, then
 * compares the listing, descriptors and replies with what is really in a fresh folder. Clean-up
 * depends on lifetime: destroying the object removes temporaries that were never placed and
 * written files that were not kept, so the tests control when it is destroyed.
 */
#include "engine/request_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "engine/hostile_pdfs.h"
#include "fixtures/pdf_writer.h"
#include "produce/production_json.h"
#include "produce/production_steps.h"

namespace qm::engine {
namespace {

namespace fs = std::filesystem;

// The job has no documents and the callers here pass no parts, so `folder` is the one path in the
// request and the only place it may write to.
EngineRequest document_request(const fs::path& folder, const std::vector<fs::path>& parts) {
  Json part_list = Json::array();
  for (const auto& part : parts) part_list.push_back(produce::path_to_json(part));
  return {std::string(produce::kDocumentStep),
          {{"job", {{"docs", Json::array()}}},
           {"document",
            {{"parts", part_list}, {"folder", produce::path_to_json(folder)}, {"name", "out"}}}},
          {}};
}

int errno_of(const RequestFiles::Reply& reply) {
  // -1 stands for a reply without an "errno", which keeps it apart from 0 for success and from the
  // positive error numbers.
  return reply.value.value("errno", -1);
}

TEST(RequestFiles, ListsWhatTheOpReadsWithTheAppsReasonForWhatItCannotOpen) {
  auto folder = testing::fresh_folder("request-files-reads");
  std::string pdf = testing::write_text_pages(folder / "a.pdf", 1);
  fs::path fifo = folder / "pipe.pdf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    bool opened;
    std::string error;
  };
  const std::vector<Case> cases = {
      {pdf, true, ""},
      {(folder / "gone.pdf").string(), false,
       "Could not open this PDF (No such file or directory (os error 2))."},
      // Never opened: a FIFO would wait for a writer.
      {fifo.string(), false, "Could not open this PDF (not a regular file)."},
      {folder.string(), false, "Could not open this PDF (Is a directory (os error 21))."},
  };
  for (const Case& each : cases) {
    auto files = RequestFiles::open_for({"doc_info", {{"path", each.path}}, {}});
    // This must stop the test on failure, because the next line takes the first entry.
    ASSERT_EQ(files.listing().size(), 1u) << each.path;
    const Json& entry = files.listing()[0];
    EXPECT_EQ(entry["path"], each.path);
    EXPECT_EQ(entry["use"], "read");
    // A path that cannot be opened still has its listing entry, with the reason, but adds no
    // descriptor, so the two lists can differ in length.
    EXPECT_EQ(files.descriptors().size(), each.opened ? 1u : 0u) << each.path;
    EXPECT_EQ(entry.value("error", ""), each.error) << each.path;
  }
}

TEST(RequestFiles, AnswersAsksOnlyInsideTheFoldersTheOpWritesTo) {
  auto root = testing::fresh_folder("request-files-asks");
  fs::path out = root / "out";
  fs::path elsewhere = root / "elsewhere";
  fs::create_directories(out);
  fs::create_directories(elsewhere);
  // Held in an optional so that the test can destroy it with reset() and then look at what is left
  // on disk.
  std::optional<RequestFiles> request_files(RequestFiles::open_for(document_request(out, {})));
  RequestFiles& files = *request_files;

  auto refused_stage = files.answer({{"do", "stage"}, {"folder", elsewhere.string()}});
  EXPECT_TRUE(refused_stage.value.contains("error"));
  EXPECT_FALSE(refused_stage.descriptor);
  // As text this path starts with the permitted folder, yet it leads to `elsewhere`; comparing
  // prefixes alone would let it through.
  auto sneaky_stage =
      files.answer({{"do", "stage"}, {"folder", (out / ".." / "elsewhere").string()}});
  EXPECT_TRUE(sneaky_stage.value.contains("error"));

  auto staged = files.answer({{"do", "stage"}, {"folder", out.string()}});
  ASSERT_TRUE(staged.descriptor) << staged.value.dump();
  fs::path temporary = staged.value["path"].get<std::string>();
  EXPECT_EQ(temporary.parent_path(), out);
  EXPECT_TRUE(fs::exists(temporary));

  struct Case {
    const char* what;
    Json ask;
    int error;
  };
  // The rows share one staged temporary. None of these refusals may use it up, since it is placed
  // successfully further down.
  const std::vector<Case> refused = {
      {"a name in another folder",
       {{"do", "place"}, {"staged", temporary.string()}, {"path", (elsewhere / "x.pdf").string()}},
       EPERM},
      {"a name that climbs out",
       {{"do", "place"}, {"staged", temporary.string()}, {"path", (out / ".." / "x.pdf").string()}},
       EPERM},
      {"replacing a file",
       {{"do", "place"},
        {"staged", temporary.string()},
        {"path", (out / "x.pdf").string()},
        {"replace", true}},
       EPERM},
      {"a file it did not stage",
       {{"do", "place"},
        {"staged", (elsewhere / "y").string()},
        {"path", (out / "y.pdf").string()}},
       EPERM},
      {"a folder elsewhere",
       {{"do", "make_folder"}, {"path", (elsewhere / "sub").string()}},
       EPERM},
      {"a folder that climbs out", {{"do", "make_folder"}, {"path", (out / "..").string()}}, EPERM},
      {"an ask of no known kind", {{"do", "unlink"}, {"path", (out / "x").string()}}, EPERM},
  };
  for (const Case& each : refused) {
    EXPECT_EQ(errno_of(files.answer(each.ask)), each.error) << each.what;
  }
  // An error reply is not enough: the refused stage, place and make_folder asks must also have
  // left nothing behind.
  EXPECT_TRUE(fs::is_empty(elsewhere));

  testing::write_file(out / "taken.pdf", "first");
  // A taken name in a permitted folder gives EEXIST, not EPERM, and the old content must survive.
  // The failed attempt leaves the temporary usable, as the next ask places the same one.
  EXPECT_EQ(errno_of(files.answer({{"do", "place"},
                                   {"staged", temporary.string()},
                                   {"path", (out / "taken.pdf").string()}})),
            EEXIST);
  EXPECT_EQ(testing::read_file(out / "taken.pdf"), "first");
  EXPECT_EQ(
      errno_of(files.answer(
          {{"do", "place"}, {"staged", temporary.string()}, {"path", (out / "x.pdf").string()}})),
      0);
  EXPECT_TRUE(fs::exists(out / "x.pdf"));
  // Placing gives the file its final name and takes away the staged one, so no second copy remains
  // in the folder.
  EXPECT_FALSE(fs::exists(temporary));

  // A folder it makes is one it may write to.
  EXPECT_EQ(errno_of(files.answer({{"do", "make_folder"}, {"path", (out / "TEXT").string()}})), 0);
  auto in_made = files.answer({{"do", "stage"}, {"folder", (out / "TEXT").string()}});
  ASSERT_TRUE(in_made.descriptor);
  fs::path left_over = in_made.value["path"].get<std::string>();
  EXPECT_TRUE(fs::exists(left_over));
  request_files.reset();
  EXPECT_FALSE(fs::exists(left_over)) << "a temporary never named outlived its request";
}

TEST(RequestFiles, AFileMadeForAFailedRequestGoesWithIt) {
  auto folder = testing::fresh_folder("request-files-written");
  for (bool succeeded : {false, true}) {
    fs::path scratch = folder / (succeeded ? "kept.pdf" : "dropped.pdf");
    // The batch names two paths, `scratch` and `output`, but only one descriptor is expected
    // below.
    EngineRequest request{
        std::string(produce::kPagesStep),
        {{"job", {{"docs", Json::array()}}},
         {"batch", {{"scratch", scratch.string()}, {"output", (folder / "out.pdf").string()}}}},
        {}};
    {
      // Lives only in this inner block, so its destructor has already run when the file's
      // existence is checked after it.
      auto files = RequestFiles::open_for(request);
      ASSERT_EQ(files.descriptors().size(), 1u);
      EXPECT_EQ(files.listing()[0]["use"], "write");
      struct stat info {};
      // The file is there as soon as open_for returns, before anything is written to it.
      ASSERT_EQ(::stat(scratch.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0600u);
      // Without this call the destructor deletes the scratch file, which is what the first pass,
      // with `succeeded` false, expects.
      if (succeeded) files.keep_written();
    }
    EXPECT_EQ(fs::exists(scratch), succeeded);
  }
}

}  // namespace
}  // namespace qm::engine
