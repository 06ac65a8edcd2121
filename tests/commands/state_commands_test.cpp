#include "commands/state_commands.h"

#include <gtest/gtest.h>

#include <future>

#include "fixtures/pdf_writer.h"
#include "platform/known_folders.h"
#include "state/state_file.h"

namespace qm::commands {
namespace {

class StateCommands : public ::testing::Test {
 protected:
  std::filesystem::path path = testing::fresh_folder("state-commands") / "state.json";
  state::Store store{path, state::State{.install_id = "id"}};
  Dispatcher dispatcher{state_commands(), 1};

  Answer run(const std::string& name, const std::string& args = "{}") {
    CommandContext context;
    context.store = &store;
    Answer answer = fail("no answer");
    // Inline commands answer before dispatch returns.
    dispatcher.dispatch(name, *parse_json(args), context, [&](Answer a) { answer = std::move(a); });
    return answer;
  }
  std::string json(const std::string& name, const std::string& args = "{}") {
    auto answer = run(name, args);
    return answer ? to_compact(std::get<Json>(*answer)) : "error: " + answer.error();
  }
};

TEST_F(StateCommands, BlankOutputRootsMeanTheDefaultUnderDocuments) {
  const std::string fallback = (platform::documents_folder() / "Quillmarch").string();
  ASSERT_TRUE(fallback.ends_with("/Documents/Quillmarch")) << fallback;
  for (const char* blank : {R"("")", R"("   ")", R"(" \t\u00A0")"}) {
    EXPECT_EQ(json("set_output_root", std::string(R"({"path":)") + blank + "}"),
              "\"" + fallback + "\"");
    EXPECT_EQ(state::load_state(path).output_root, std::nullopt);
  }
  EXPECT_TRUE(std::filesystem::is_directory(fallback));
}

TEST_F(StateCommands, AChosenOutputRootIsKeptExactlyAndCreated) {
  auto chosen = path.parent_path() / " spaced out ";
  Json args = Json::object();
  args["path"] = chosen.string();
  EXPECT_EQ(json("set_output_root", to_compact(args)), to_compact(Json(chosen.string())));
  EXPECT_EQ(state::load_state(path).output_root, chosen.string());
  EXPECT_EQ(json("output_root"), to_compact(Json(chosen.string())));
  EXPECT_TRUE(std::filesystem::is_directory(chosen));
}

TEST_F(StateCommands, SettingsCarryTheFlagVersionAndKinds) {
  EXPECT_EQ(json("settings"),
            R"({"telemetry":true,"version":"0.1.0","kinds":["ssn","email","phone","card",)"
            R"("account","ein","dob","date","address"]})");
  EXPECT_EQ(json("set_settings", R"({"telemetry":false})"), "null");
  EXPECT_FALSE(state::load_state(path).telemetry);
  EXPECT_EQ(json("set_settings", "{}"),
            "error: command set_settings missing required key telemetry");
}

TEST_F(StateCommands, HistoryAndForgetAnswerTheHistory) {
  for (const char* folder : {"/out/A", "/out/B"}) {
    store.insert_report({folder, "2026-12-14 10:00", {}, "l", "r", 0});
  }
  EXPECT_EQ(json("history"),
            R"([{"folder":"/out/B","created":"2026-12-14 10:00","files":[],"log":"l",)"
            R"("redaction_log":"r","pages":0},{"folder":"/out/A","created":"2026-12-14 10:00",)"
            R"("files":[],"log":"l","redaction_log":"r","pages":0}])");
  auto left = run("forget_production", R"({"folder":"/out/B"})");
  ASSERT_TRUE(left);
  EXPECT_EQ(std::get<Json>(*left).size(), 1u);
  EXPECT_EQ(std::get<Json>(*left)[0]["folder"], "/out/A");
}

TEST_F(StateCommands, TrackTakesAnOptionalObject) {
  for (const char* args : {R"({"event":"file_loaded"})", R"({"event":"file_loaded","props":null})",
                           R"({"event":"x","props":{"pages":10}})"}) {
    EXPECT_EQ(json("track", args), "null") << args;
  }
  auto answer = run("track", R"({"event":"file_loaded","props":"pages"})");
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().starts_with("invalid args `props` for command `track`: "));
}

}  // namespace
}  // namespace qm::commands
