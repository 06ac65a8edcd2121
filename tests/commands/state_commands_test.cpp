/*
 * Runs the state commands (output folder, settings, reason codes, history and usage events)
 * against a store on a fresh state file. Most tests compare the answer as text and then read the
 * file again with load_state, so a change must be both answered and saved. The fixture's json()
 * builds on run(), which sends the command to whichever store `active` points to. Tests that
 * depend on environment variables set them only around the one call.
 */
#include "commands/state_commands.h"

#include <gtest/gtest.h>

#include <future>

#include "engine/sandbox_report.h"
#include "fixtures/pdf_writer.h"
#include "platform/known_folders.h"
#include "state/state_file.h"

namespace qm::commands {
namespace {

class StateCommands : public ::testing::Test {
 protected:
  std::filesystem::path path = testing::fresh_folder("state-commands") / "state.json";
  state::Store store{path, state::State{.install_id = "id"}};
  // run() reads this pointer at every call, so a test can switch stores without a new dispatcher.
  // A store put here must live as long as the calls that use it.
  state::Store* active = &store;  // the store the commands use
  Dispatcher dispatcher{state_commands(), 1};

  Answer run(const std::string& name, const std::string& args = "{}") {
    CommandContext context;
    context.store = active;
    // This text remains if the callback is not called before dispatch returns, so the test fails
    // with a clear message. The callback writes to a local by reference and is valid only during
    // this call.
    Answer answer = fail("no answer");
    // Inline commands answer before dispatch returns.
    dispatcher.dispatch(name, *parse_json(args), context, [&](Answer a) { answer = std::move(a); });
    return answer;
  }
  // Answers come back as compact JSON, so a path has quotes around it and an empty success reads
  // "null". Failures start with "error: ", which keeps them apart from any JSON.
  std::string json(const std::string& name, const std::string& args = "{}") {
    auto answer = run(name, args);
    return answer ? to_compact(std::get<Json>(*answer)) : "error: " + answer.error().message;
  }
};

TEST_F(StateCommands, BlankOutputRootsMeanTheDefaultUnderDocuments) {
  const std::string fallback = (platform::documents_folder() / "Quillmarch").string();
  ASSERT_TRUE(fallback.ends_with("/Documents/Quillmarch")) << fallback;
  // The raw strings pass the escapes on untouched, and the JSON parser turns them into a tab and a
  // no-break space. Both count as blank, like ordinary spaces.
  for (const char* blank : {R"("")", R"("   ")", R"(" \t\u00A0")"}) {
    EXPECT_EQ(json("set_output_root", std::string(R"({"path":)") + blank + "}"),
              "\"" + fallback + "\"");
    // The default is answered but not stored: the file keeps no path, so the choice remains
    // "default".
    EXPECT_EQ(state::load_state(path).output_root, std::nullopt);
  }
  EXPECT_TRUE(std::filesystem::is_directory(fallback));
}

TEST_F(StateCommands, AChosenOutputRootIsKeptExactlyAndCreated) {
  // The spaces at both ends must survive. Only a path that is blank throughout means the default;
  // others are not trimmed.
  auto chosen = path.parent_path() / " spaced out ";
  Json args = Json::object();
  args["path"] = chosen.string();
  EXPECT_EQ(json("set_output_root", to_compact(args)), to_compact(Json(chosen.string())));
  EXPECT_EQ(state::load_state(path).output_root, chosen.string());
  EXPECT_EQ(json("output_root"), to_compact(Json(chosen.string())));
  EXPECT_TRUE(std::filesystem::is_directory(chosen));
}

TEST_F(StateCommands, ARelativeOutputRootIsRefusedAndNothingChanges) {
  const std::string chosen = (path.parent_path() / "chosen").string();
  // A valid choice comes first, so that the check after the loop can tell "unchanged" from "never
  // set".
  ASSERT_TRUE(run("set_output_root", to_compact(Json{{"path", chosen}})));
  // "~" is not expanded to the home folder, and the leading space makes " /out" relative, since it
  // is not trimmed away.
  for (const char* relative : {"out", "./out", "~/out", " /out"}) {
    EXPECT_EQ(json("set_output_root", to_compact(Json{{"path", relative}})),
              "error: invalid args `path` for command `set_output_root`: the output folder must "
              "be an absolute path: " +
                  std::string(relative));
  }
  EXPECT_EQ(state::load_state(path).output_root, chosen);
  // A relative path would have been created below the working directory.
  EXPECT_FALSE(std::filesystem::exists("out"));
}

// What is there already and cannot hold folders is refused when it is
// chosen, not at the next production; the earlier choice stays.
TEST_F(StateCommands, AnOutputRootThatIsNoFolderIsRefusedAndNothingChanges) {
  const auto folder = path.parent_path();
  const std::string chosen = (folder / "chosen").string();
  ASSERT_TRUE(run("set_output_root", to_compact(Json{{"path", chosen}})));
  testing::write_file(folder / "plain.txt", "text");
  std::filesystem::create_symlink(folder / "plain.txt", folder / "link to plain");
  // A device, a regular file, a path that leads through a regular file, and a link to one. The
  // third does not exist itself, so what stands above a missing folder has to be looked at too.
  const std::string refused[] = {"/dev/zero", (folder / "plain.txt").string(),
                                 (folder / "plain.txt" / "inside").string(),
                                 (folder / "link to plain").string()};
  for (const std::string& root : refused) {
    EXPECT_EQ(json("set_output_root", to_compact(Json{{"path", root}})),
              "error: invalid args `path` for command `set_output_root`: the output folder is not "
              "a folder: " +
                  root);
  }
  EXPECT_EQ(state::load_state(path).output_root, chosen);
  // A folder not yet made, also below one not yet made, is made when chosen.
  const std::string deeper = (folder / "new" / "deeper").string();
  EXPECT_EQ(json("set_output_root", to_compact(Json{{"path", deeper}})), to_compact(Json(deeper)));
  EXPECT_TRUE(std::filesystem::is_directory(deeper));
}

// Saving fails even for root when the state file's folder is a regular file.
TEST_F(StateCommands, AChangeThatCannotBeSavedAnswersWhyAndHoldsForTheRun) {
  // With a regular file where the folder should be, the lock file beside state.json cannot be
  // created, and the save stops there.
  auto blocker = path.parent_path() / "not-a-folder";
  testing::write_file(blocker, "x");
  state::Store unsaved(blocker / "state.json", state::State{.install_id = "id"});
  active = &unsaved;
  // The report is not saved but stays in memory. It is the entry that the forget_production case
  // below removes, so it has to be inserted first.
  auto inserted = unsaved.insert_report({"/out/A", "2026-12-14 10:00", {}, "l", "r", 0});
  ASSERT_FALSE(inserted);
  const std::string why =
      "error: The change holds until Quillmarch closes, but it could not be saved: Cannot lock "
      "the state file " +
      (blocker / "state.json.lock").string() + ": Not a directory (os error 20)";
  // The commands put their own sentence in front of the reason the store gives; this checks that
  // the two parts join to the text expected below.
  EXPECT_EQ("error: The change holds until Quillmarch closes, but it could not be saved: " +
                inserted.error(),
            why);

  const std::string elsewhere = (path.parent_path() / "elsewhere").string();
  struct Case {
    std::string name;
    std::string args;
    std::string afterwards;  // a later call that shows the change
    std::string shown;
  };
  const Case cases[] = {
      {"set_settings", R"({"telemetry":false})", "settings", R"("telemetry":false)"},
      {"set_output_root", to_compact(Json{{"path", elsewhere}}), "output_root", elsewhere},
      {"forget_production", R"({"folder":"/out/A"})", "history", "[]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json(c.name, c.args), why) << c.name;
    // The change must show in a later call although saving it failed. It is searched for within
    // the answer, since the settings carry many other keys.
    EXPECT_NE(json(c.afterwards).find(c.shown), std::string::npos) << c.afterwards;
  }
}

TEST_F(StateCommands, SettingsCarryTheFlagVersionKindsAndLanguages) {
  // The recogniser's model folder: two language models, the orientation
  // model (which reads no text) and a file that is no model.
  auto models = testing::fresh_folder("state-commands-models");
  // Only eng and deu may be listed as languages. They are made in the other order here, and the
  // answer gives them sorted.
  for (const char* file : {"eng.traineddata", "deu.traineddata", "osd.traineddata", "pdf.ttf"}) {
    testing::write_file(models / file, "");
  }
  ::setenv("TESSDATA_PREFIX", models.c_str(), 1);
  ::setenv("QUILLMARCH_GA_MEASUREMENT_ID", "", 1);
  std::string settings = json("settings");
  ::unsetenv("QUILLMARCH_GA_MEASUREMENT_ID");
  ::unsetenv("TESSDATA_PREFIX");
  // The sandbox is the one this system gives an engine, and said in words.
  Json answer = Json::parse(settings);
  // The sandbox differs from one system to the next, so it is compared with what the engine
  // reports here and then erased; the rest can be compared as one fixed text.
  auto layers = engine::sandbox_layers_from_json(answer["sandbox"]);
  ASSERT_TRUE(layers) << settings;
  EXPECT_EQ(*layers, engine::engines_sandbox());
  EXPECT_EQ(answer["sandbox"]["summary"], engine::describe(*layers));
  answer.erase("sandbox");
  // The whole text is compared, so a new key or another order of the keys or kinds fails here.
  EXPECT_EQ(answer.dump(),
            R"({"telemetry":true,"telemetry_configured":false,"version":"0.1.0","kinds":["ssn",)"
            R"("email","phone","card","account","ein","dob","date","address","ip","id_number",)"
            R"("name","covered","hidden"],"languages":["deu","eng"],"reason_codes":[]})");
  EXPECT_EQ(json("set_settings", R"({"telemetry":false})"), "null");
  EXPECT_FALSE(state::load_state(path).telemetry);
  EXPECT_EQ(json("set_settings", "{}"),
            "error: command set_settings missing required key telemetry");
}

TEST_F(StateCommands, TheUsersOwnReasonCodesAreKeptInTheStateFile) {
  EXPECT_EQ(json("set_reason_codes",
                 R"({"codes":[{"code":"BM","description":"Board minutes","privilege":true}]})"),
            R"([{"code":"BM","description":"Board minutes","privilege":true}])");
  // Read from the file and not from the store, so this shows that the code was saved.
  auto kept = state::load_state(path).reason_codes;
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].code, "BM");
  EXPECT_TRUE(kept[0].privilege);
  EXPECT_NE(json("settings").find(R"("reason_codes":[{"code":"BM")"), std::string::npos);
  // Every code is checked before anything is kept.
  const std::pair<const char*, const char*> refused[] = {
      {R"({"codes":[{"code":"AC","description":""}]})",
       "error: invalid args `codes` for command `set_reason_codes`: reason code \"AC\": is a "
       "built-in code already"},
      {R"({"codes":[{"code":" X","description":""}]})",
       "error: invalid args `codes` for command `set_reason_codes`: reason code \" X\": expected a "
       "code without spaces around it"},
      {R"({"codes":[{"code":"X","description":""},{"code":"X","description":"again"}]})",
       "error: invalid args `codes` for command `set_reason_codes`: reason code \"X\": is given "
       "twice"},
      {R"({"codes":{}})",
       "error: invalid args `codes` for command `set_reason_codes`: reason codes: expected an "
       "array, found an object"},
  };
  // In the case given twice the first "X" would be fine alone; the list is still refused as a
  // whole, and BM stays the only code kept.
  for (const auto& [args, error] : refused)
    EXPECT_EQ(json("set_reason_codes", args), error) << args;
  EXPECT_EQ(state::load_state(path).reason_codes.size(), 1u);
  // Emptied, they are gone from the file.
  EXPECT_EQ(json("set_reason_codes", R"({"codes":[]})"), "[]");
  EXPECT_TRUE(state::load_state(path).reason_codes.empty());
}

// With no measurement identifier nothing is ever sent, so the page must not
// offer or promise usage counts, whatever the switch says.
TEST_F(StateCommands, SettingsTellWhetherUsageCountsCanBeSentAtAll) {
  struct Case {
    const char* measurement_id;
    bool telemetry;
    bool configured;
  };
  // All four combinations: `telemetry` follows the switch and `telemetry_configured` follows the
  // identifier, and neither changes the other.
  const Case cases[] = {
      {"", true, false}, {"", false, false}, {"G-TEST123", true, true}, {"G-TEST123", false, true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(store.set_telemetry(c.telemetry));
    ::setenv("QUILLMARCH_GA_MEASUREMENT_ID", c.measurement_id, 1);
    auto answer = run("settings");
    ::unsetenv("QUILLMARCH_GA_MEASUREMENT_ID");
    // The variable is already unset here, so a failure that ends the test does not leave it behind
    // for the next one.
    ASSERT_TRUE(answer) << answer.error();
    const Json& settings = std::get<Json>(*answer);
    EXPECT_EQ(settings["telemetry"], c.telemetry) << c.measurement_id;
    EXPECT_EQ(settings["telemetry_configured"], c.configured) << c.measurement_id;
  }
}

TEST_F(StateCommands, HistoryAndForgetAnswerTheHistory) {
  for (const char* folder : {"/out/A", "/out/B"}) {
    // Both reports carry the same time, so the order expected below, B before A, cannot come from
    // `created`; the one inserted last is listed first.
    ASSERT_TRUE(store.insert_report({folder, "2026-12-14 10:00", {}, "l", "r", 0}));
  }
  EXPECT_EQ(json("history"),
            R"([{"folder":"/out/B","created":"2026-12-14 10:00","files":[],"log":"l",)"
            R"("redaction_log":"r","pages":0},{"folder":"/out/A","created":"2026-12-14 10:00",)"
            R"("files":[],"log":"l","redaction_log":"r","pages":0}])");
  // Forgetting answers the history that is left, so the caller needs no second call.
  auto left = run("forget_production", R"({"folder":"/out/B"})");
  ASSERT_TRUE(left);
  EXPECT_EQ(std::get<Json>(*left).size(), 1u);
  EXPECT_EQ(std::get<Json>(*left)[0]["folder"], "/out/A");
}

TEST_F(StateCommands, TrackTakesAnOptionalObject) {
  // Missing, null and an object are all accepted for `props`; anything else, like the string
  // below, is refused.
  for (const char* args : {R"({"event":"file_loaded"})", R"({"event":"file_loaded","props":null})",
                           R"({"event":"x","props":{"pages":10}})"}) {
    EXPECT_EQ(json("track", args), "null") << args;
  }
  auto answer = run("track", R"({"event":"file_loaded","props":"pages"})");
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().message.starts_with("invalid args `props` for command `track`: "));
}

}  // namespace
}  // namespace qm::commands
