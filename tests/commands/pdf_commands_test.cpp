/*
 * Runs the PDF commands through the full command table, with and without engine processes behind
 * them. The context decides where the work is done: with a PdfEngines it goes to the engines,
 * without one it stays in this process, and one dispatcher can serve both. The tests compare the
 * two ways answer by answer, check that engines start no sooner than a PDF command needs them, and
 * check what callers get when the engine program cannot start.
 */
#include "commands/pdf_commands.h"

#include <gtest/gtest.h>

#include "commands/call_helper.h"
#include "commands/command_table.h"
#include "commands/pdf_engines.h"
#include "engine/pool_helpers.h"
#include "fixtures/jpeg_reader.h"
#include "fixtures/pdf_writer.h"
#include "fixtures/sample_files.h"

namespace qm::commands {
namespace {

using testing::sample_files;

// Turns an answer into one line that can be compared and shown on failure. A JPEG is reduced to
// its width and height, so differing pixels go unnoticed. JSON sent as text gets a prefix, which
// keeps it apart from the same JSON sent as a document.
std::string describe(const Answer& answer) {
  if (!answer) return "error: " + answer.error().message;
  if (const auto* bytes = std::get_if<Bytes>(&*answer)) {
    auto image = testing::decode_jpeg(*bytes);
    if (!image) return "bytes that are no JPEG";
    return "a JPEG of " + std::to_string(image->width) + "x" + std::to_string(image->height);
  }
  if (std::holds_alternative<JsonText>(*answer))
    return "text " + to_compact(testing::json_of(*answer));
  return to_compact(std::get<Json>(*answer));
}

// Every PDF command answers through the engines what it answers in this
// process, in the same form: the engines only move the work.
TEST(PdfCommands, AnswerOnTheEnginesAsInThisProcess) {
  const auto& files = sample_files();
  struct Case {
    const char* command;
    Json args;
  };
  const Case cases[] = {
      {"doc_info", {{"path", files.text3}}},
      {"doc_info", {{"path", files.missing}}},
      {"doc_info", Json::array({files.text3})},
      {"page_image", {{"path", files.text3}, {"page", 1}, {"width", 300}}},
      {"page_image", {{"path", files.text3}, {"page", 3}, {"width", 300}}},
      {"page_words", {{"path", files.words}, {"page", 0}}},
      {"page_words", {{"path", files.words}, {"page", "0"}}},
      {"scan", {{"path", files.text3}, {"kinds", {"email", "ssn"}}, {"terms", {"Page"}}}},
      {"scan", {{"path", files.text3}, {"kinds", Json::array()}, {"terms", {"re:("}}}},
  };
  // Declared before the dispatcher and so destroyed after it, since the dispatcher's workers use
  // the engines.
  PdfEngines engines(testing::pool_config(2));
  Dispatcher dispatcher(command_table(), 4);
  CommandContext on_engines;
  on_engines.engines = &engines;
  for (const Case& c : cases) {
    auto pooled = testing::call(dispatcher, c.command, c.args, on_engines);
    auto direct = testing::call(dispatcher, c.command, c.args, {});
    std::string name = std::string(c.command) + " " + to_compact(c.args);
    ASSERT_EQ(pooled.has_value(), direct.has_value()) << name << "\n" << describe(pooled);
    // Compares which alternative the answers hold. Two errors both count as 0 here and are told
    // apart by their text in the next check.
    EXPECT_EQ(pooled ? pooled->index() : 0, direct ? direct->index() : 0) << name;
    EXPECT_EQ(describe(pooled), describe(direct)) << name;
  }
  // Without this, the comparison would also pass if both calls had run in this process.
  EXPECT_TRUE(engines.start_attempted());
}

TEST(PdfCommands, EnginesStartForTheFirstPdfCommandOnly) {
  auto folder = testing::fresh_folder("lazy-engines");
  state::Store store(folder / "state.json", state::State{.install_id = "id"});
  PdfEngines engines(testing::pool_config(1));
  Dispatcher dispatcher(command_table(), 2);
  CommandContext context;
  context.store = &store;
  context.engines = &engines;

  // "Scan" with a capital is no command, since names match exactly, so it must not start an engine
  // either. The answers are ignored; only the state of the engines matters here.
  for (const char* command : {"settings", "history", "output_root", "cancel_production", "Scan"}) {
    testing::call(dispatcher, command, Json::object(), context);
    EXPECT_FALSE(engines.start_attempted()) << command;
  }
  // Refused arguments need no engine either.
  auto refused = testing::call(dispatcher, "produce", {{"job", 1}}, context);
  ASSERT_FALSE(refused);
  EXPECT_FALSE(engines.start_attempted());

  auto info = testing::call(dispatcher, "doc_info", {{"path", sample_files().text3}}, context);
  ASSERT_TRUE(info) << info.error();
  EXPECT_TRUE(engines.start_attempted());
}

// A program that cannot be an engine stands for a missing PDF library: every
// PDF command answers why, the others still work.
TEST(PdfCommands, AnEngineThatCannotStartIsEveryPdfCommandsAnswer) {
  engine::PoolConfig config = testing::pool_config(1);
  // Exits at once without ever acting as an engine.
  config.executable = "/bin/true";
  PdfEngines engines(config);
  Dispatcher dispatcher(command_table(), 2);
  CommandContext context;
  context.engines = &engines;
  // The second round checks that a failed start is reported again and not taken for a running
  // engine.
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (const char* command : {"doc_info", "sample_pdf"}) {
      auto answer = testing::call(dispatcher, command, {{"path", sample_files().text3}}, context);
      ASSERT_FALSE(answer) << command;
      EXPECT_TRUE(answer.error().message.starts_with("Could not load the PDF engine: "))
          << answer.error();
    }
  }
  EXPECT_TRUE(testing::call(dispatcher, "cancel_production", Json::object(), context));
}

}  // namespace
}  // namespace qm::commands
