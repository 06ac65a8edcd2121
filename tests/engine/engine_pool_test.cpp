/*
 * Compares what an engine pool answers with what the same work functions return when called in
 * this process, then checks that bad requests, a hung page and a crash each cost no more than the
 * request concerned. Each Case pairs a request with a direct call; as_answer and as_body bring the
 * direct result into the pool's form of a JSON value and a byte body. Errors are compared by
 * message, page images by appearance and other results exactly. The later tests break an engine on
 * purpose and then send ordinary work through the same pool.
 */
#include "engine/engine_pool.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <mutex>

#include "detect/scan.h"
#include "engine/hostile_pdfs.h"
#include "engine/pool_helpers.h"
#include "fixtures/jpeg_reader.h"
#include "fixtures/pdf_writer.h"
#include "fixtures/sample_files.h"
#include "pdf/doc_info.h"
#include "pdf/page_commands.h"

namespace qm::engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::sample_files;

Outcome<EngineAnswer> as_answer(Result<Json> value) {
  // A failure passes through with its error unchanged, so its message can be compared with the
  // pool's. A JSON answer has an empty body.
  if (!value) return fail(value.error());
  return EngineAnswer{std::move(*value), {}};
}

Outcome<EngineAnswer> as_body(Result<std::vector<std::uint8_t>> bytes) {
  if (!bytes) return fail(bytes.error());
  // Answers made of bytes carry JSON null as their value, and the comparison expects the same null
  // from the pool.
  return EngineAnswer{nullptr, std::move(*bytes)};
}

// Two renders of one page look the same: at most a twentieth of the
// pixels that carry ink in either differ clearly. Their bytes may differ:
// this test process links the system's FreeType, whose symbols take the
// place of the engine library's own, so a few glyph edges come out
// differently from an engine's.
::testing::AssertionResult same_picture(const std::vector<std::uint8_t>& a,
                                        const std::vector<std::uint8_t>& b) {
  auto first = testing::decode_jpeg(a);
  auto second = testing::decode_jpeg(b);
  if (!first || !second) return ::testing::AssertionFailure() << "not a JPEG";
  // Has to come before the loops, which use the first picture's size to read pixels from both.
  if (first->width != second->width || first->height != second->height) {
    return ::testing::AssertionFailure() << first->width << "x" << first->height << " against "
                                         << second->width << "x" << second->height;
  }
  // Ink is any pixel with at least one channel below 192, so strongly coloured marks count as well
  // as black ones.
  auto dark = [](const std::uint8_t* pixel) {
    return pixel[0] < 192 || pixel[1] < 192 || pixel[2] < 192;
  };
  long inked = 0;
  long differing = 0;
  for (int y = 0; y < first->height; ++y) {
    for (int x = 0; x < first->width; ++x) {
      const std::uint8_t* p = first->at(x, y);
      const std::uint8_t* q = second->at(x, y);
      // Each comparison adds 0 or 1. A pixel with ink in either picture counts once, so a glyph
      // missing from one render still counts.
      inked += dark(p) || dark(q);
      // The bytes are widened to int before subtracting, so the difference can be negative. More
      // than 64 apart means the darker channel is at most 190, so a differing pixel is always an
      // inked one too.
      differing +=
          std::abs(p[0] - q[0]) > 64 || std::abs(p[1] - q[1]) > 64 || std::abs(p[2] - q[2]) > 64;
    }
  }
  // Multiplying avoids a division by zero: two blank pages give 0 > 0 and pass. With 1000 inked
  // pixels, 50 differing ones are accepted (1000 > 1000 is false) and 51 are not (1020).
  if (differing * 20 > inked) {
    return ::testing::AssertionFailure() << differing << " of " << inked << " inked pixels differ";
  }
  return ::testing::AssertionSuccess();
}

// Gives the size of a body and not its bytes, so a failure message stays readable when the answer
// is an image.
std::string describe(const Outcome<EngineAnswer>& answer) {
  if (!answer) return "error: " + answer.error().message;
  return to_compact(answer->value) + " + " + std::to_string(answer->body.size()) + " bytes";
}

// What the work functions answer in this process, as an engine answers it.
struct Case {
  EngineRequest request;
  // Run later by the test, after the function that built it has returned, so it must hold its
  // arguments by value.
  std::function<Outcome<EngineAnswer>()> direct;
};

std::vector<Case> cases_against_direct_calls() {
  const auto& files = sample_files();
  // Each of these helpers uses its arguments twice, in the request and in the direct call, so the
  // two sides cannot drift apart.
  auto info = [](std::string path) {
    return Case{{"doc_info", {{"path", path}}, {}}, [path]() -> Outcome<EngineAnswer> {
                  auto info = pdf::doc_info(path);
                  if (!info) return fail(info.error());
                  return as_answer(to_json(*info));
                }};
  };
  auto image = [](std::string path, int page, int width) {
    return Case{{"page_image", {{"path", path}, {"page", page}, {"width", width}}, {}},
                [=] { return as_body(pdf::page_image(path, page, width)); }};
  };
  auto words = [](std::string path, int page) {
    return Case{{"page_words", {{"path", path}, {"page", page}}, {}},
                [=]() -> Outcome<EngineAnswer> {
                  auto words = pdf::page_words(path, page);
                  if (!words) return fail(words.error());
                  Json out = Json::array();
                  // The words become one JSON array; a page without words gives an empty array and
                  // not null.
                  for (const auto& word : *words) out.push_back(to_json(word));
                  return as_answer(out);
                }};
  };
  auto scan = [](std::string path, std::vector<std::string> kinds, std::vector<std::string> terms) {
    return Case{{"scan", {{"path", path}, {"kinds", kinds}, {"terms", terms}}, {}},
                [=]() -> Outcome<EngineAnswer> {
                  detect::ScanRequest request;
                  request.path = path;
                  request.kinds = kinds;
                  request.terms = terms;
                  auto outcome = detect::scan_range(request);
                  if (!outcome) return fail(outcome.error());
                  std::string text = detect::hits_json_text(outcome->hits);
                  // Hits travel as JSON text in the body, while the value holds just the
                  // stopped_early flag. The text is therefore compared byte for byte, including
                  // the order of keys and hits.
                  return EngineAnswer{{{"stopped_early", outcome->stopped_early}},
                                      std::vector<std::uint8_t>(text.begin(), text.end())};
                }};
  };

  testing::PageSpec personal;
  personal.text = {{.y = 720, .text = "Jane Roe, SSN 123-45-6789, jane.roe@example.com"},
                   {.y = 690, .text = "Call (555) 010-2368 about account 12345678."}};
  auto personal_path = testing::fresh_folder("pool-answers") / "personal.pdf";
  // The page is written twice, so the hits also have to agree on page numbers and order.
  testing::write_file(personal_path, testing::build_pdf({personal, personal}));

  // Failures are wanted here as much as successes: a file that is no PDF, one that needs a
  // password and a missing one must give the same message both ways. "(unclosed" has no "re:" in
  // front, so it is plain text and no broken expression.
  return {
      info(files.text3),
      info(files.scanned),
      info(files.rotated),
      info(files.not_a_pdf),
      info(files.user_password),
      info(files.missing),
      image(files.text3, 1, 300),
      image(files.rotated, 0, 9000),
      image(files.text3, 3, 300),
      words(files.words, 0),
      words(files.text3, 2),
      words(files.scanned, 0),
      scan(personal_path.string(), {"ssn", "email", "phone", "account"}, {"Roe"}),
      scan(personal_path.string(), {"ssn"}, {"(unclosed"}),
      scan(files.user_password, {"email"}, {}),
  };
}

TEST(EnginePool, AnswersAsTheWorkFunctionsDo) {
  auto pool = EnginePool::start(testing::pool_config(2));
  ASSERT_TRUE(pool) << pool.error();
  auto cases = cases_against_direct_calls();
  // All at once, so requests also wait for an engine to come free.
  std::vector<testing::AnswerWaiter> waiters(cases.size());
  // Fifteen requests go to two engines before any answer is awaited. Each has its own waiter, so
  // the order in which they finish does not matter.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    (*pool)->submit(cases[i].request, {}, waiters[i].callback());
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto answer = waiters[i].wait();
    auto direct = cases[i].direct();
    std::string name = cases[i].request.op + " " + to_compact(cases[i].request.args);
    // Both sides must agree on success or failure before either value or error is read.
    ASSERT_EQ(answer.has_value(), direct.has_value())
        << name << "\n pool: " << describe(answer) << "\n direct: " << describe(direct);
    if (!direct) {
      EXPECT_EQ(answer.error().message, direct.error().message) << name;
      // A failed case has no value or body to compare.
      continue;
    }
    EXPECT_EQ(answer->value, direct->value) << name;
    // Only images get the looser comparison; for the other operations even the body must be
    // identical.
    if (cases[i].request.op == "page_image") {
      EXPECT_TRUE(same_picture(answer->body, direct->body)) << name;
    } else {
      EXPECT_EQ(answer->body, direct->body) << name;
    }
  }
}

TEST(EnginePool, BadRequestsAreAnsweredAndTheEngineServesOn) {
  auto pool = EnginePool::start(testing::pool_config(1));
  ASSERT_TRUE(pool) << pool.error();
  // Kept to show at the end that none of the refusals cost the engine its life.
  auto engine = (*pool)->engine_pids();
  struct Bad {
    EngineRequest request;
    std::string error;
  };
  // An unknown operation, a page number below the range, an array where named arguments belong,
  // and a production without its batch.
  const Bad cases[] = {
      {{"render_everything", Json::object(), {}},
       "The PDF engine has no operation `render_everything`."},
      {{"page_image", {{"path", sample_files().text3}, {"page", -1}, {"width", 100}}, {}},
       "invalid args `page` for command `page_image`: expected an integer from 0 to 65535, found "
       "-1"},
      {{"doc_info", Json::array({"/a.pdf"}), {}}, "command doc_info missing required key path"},
      {{"produce_pages", {{"job", testing::job_json({sample_files().text3}, "")}}, {}},
       "produce_pages: missing argument `batch`"},
  };
  for (const Bad& bad : cases) {
    auto answer = (*pool)->run(bad.request);
    ASSERT_FALSE(answer) << bad.request.op;
    EXPECT_EQ(answer.error(), bad.error);
  }
  // Compared at once, without polling: no engine should have been replaced at any point.
  EXPECT_EQ((*pool)->engine_pids(), engine);
}

TEST(EnginePool, TheWatchdogEndsAPageThatNeverFinishesAndThePoolServesOn) {
  auto folder = testing::fresh_folder("pool-watchdog");
  // Made without a sound page in front, so the hang comes at the first page and the message names
  // page 1.
  auto loop = testing::write_page_tree_loop(folder / "loop.pdf");
  ASSERT_FALSE(loop.empty()) << "qpdf could not make the fixture";
  // Reading it works: only copying its page loops.
  ASSERT_TRUE(pdf::doc_info(loop));

  // A limit of 2s keeps the wait for the watchdog short.
  auto pool = EnginePool::start(testing::pool_config(1, 2s));
  ASSERT_TRUE(pool) << pool.error();
  auto first_engine = (*pool)->engine_pids();
  auto answer = (*pool)->run(testing::pages_request(loop, folder / "out"));
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(),
            "loop.pdf, page 1: the PDF engine stopped responding, so this file cannot be "
            "processed.");
  EXPECT_FALSE(testing::process_alive(first_engine.at(0)));

  auto info = (*pool)->run({"doc_info", {{"path", sample_files().text3}}, {}});
  EXPECT_TRUE(info) << info.error();
  // No polling is needed, as the request just answered shows that the replacement is running.
  EXPECT_EQ((*pool)->engine_pids().size(), 1u);
}

TEST(EnginePool, AnEngineKilledMidProductionFailsOnlyThatProduction) {
  auto folder = testing::fresh_folder("pool-crash");
  auto one = testing::write_text_pages(folder / "one.pdf", 1);
  // The 1 puts a sound page before the loop. Its progress report triggers the signal, and the
  // failure then belongs to page 2.
  auto loop = testing::write_page_tree_loop(folder / "loop.pdf", 1);
  ASSERT_FALSE(loop.empty()) << "qpdf could not make the fixture";
  auto pool = EnginePool::start(testing::pool_config(1));
  ASSERT_TRUE(pool) << pool.error();

  // After the sound first page the engine moves on to the loop and stays
  // there, so the signal lands in the middle of the work.
  EnginePool& engines = **pool;
  // The progress callback asks the pool for its pids, so progress must be reported without holding
  // a lock that engine_pids needs.
  auto answer = engines.run(testing::stuck_request(loop, folder / "out"),
                            [&](const Json&) { ::kill(engines.engine_pids().at(0), SIGSEGV); });
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "loop.pdf, page 2: the PDF engine stopped unexpectedly (SIGSEGV)");

  // The pool has one engine and that was killed, so this production has to run on a new one.
  auto next = engines.run(testing::pages_request(one, folder / "next"));
  ASSERT_TRUE(next) << next.error();
  // The file shows that the second production really finished and did not merely answer.
  EXPECT_TRUE(fs::exists(folder / "next" / "batch.pdf"));
}

}  // namespace
}  // namespace qm::engine
