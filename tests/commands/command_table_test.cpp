#include "commands/command_table.h"

#include <gtest/gtest.h>

#include "commands/call_helper.h"
#include "fixtures/pdf_writer.h"

namespace qm::commands {
namespace {

// A NUL would cut a path short at the file system, so that another file
// than the one checked is opened, or a loop of name collisions never ends.
TEST(CommandTable, EveryTextArgumentRefusesNul) {
  struct Case {
    const char* command;
    const char* args;
    const char* key;
  };
  const Case cases[] = {
      {"doc_info", R"({"path":"/tmp/a.pdf\u0000"})", "path"},
      {"page_image", R"({"path":"\u0000","page":0,"width":100})", "path"},
      {"page_words", R"({"path":"/tmp/a.pdf\u0000x","page":0})", "path"},
      {"scan", R"({"path":"/tmp/\u0000a.pdf","kinds":[],"terms":[]})", "path"},
      {"scan", R"({"path":"/tmp/a.pdf","kinds":["email\u0000"],"terms":[]})", "kinds"},
      {"scan", R"({"path":"/tmp/a.pdf","kinds":[],"terms":["x","\u0000"]})", "terms"},
      {"set_output_root", R"({"path":"/tmp/out\u0000"})", "path"},
      {"forget_production", R"({"folder":"/out/P\u0000"})", "folder"},
      {"track", R"({"event":"file_loaded\u0000"})", "event"},
  };
  auto path = testing::fresh_folder("nul-arguments") / "state.json";
  state::Store store(path, state::State{.install_id = "id"});
  Dispatcher dispatcher(command_table(), 2);
  CommandContext context;
  context.store = &store;
  for (const Case& c : cases) {
    auto answer = testing::call(dispatcher, c.command, *parse_json(c.args), context);
    ASSERT_FALSE(answer) << c.command << " " << c.args;
    std::string prefix =
        "invalid args `" + std::string(c.key) + "` for command `" + c.command + "`: ";
    EXPECT_TRUE(answer.error().message.starts_with(prefix)) << answer.error();
    EXPECT_NE(answer.error().message.find("NUL character"), std::string::npos) << answer.error();
  }
  // Refused before any work: nothing was stored or saved.
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(store.snapshot().output_root, std::nullopt);
}

}  // namespace
}  // namespace qm::commands
