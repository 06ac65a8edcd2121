/*
 * Builds the commands that read and change the stored state, and one that sends usage events. Each
 * command works in two steps: a prepare function checks the arguments and answers either a failure
 * or a closure, and the closure does the work when it is called. A bad argument is therefore
 * refused before the store is touched. Once a change is saved, most setters answer what the store
 * now holds, read from a new snapshot.
 */
#include "commands/state_commands.h"

#include "engine/sandbox_report.h"

#include "ocr/installed_models.h"
#include "state/output_root.h"
#include "util/unicode.h"

namespace qm::commands {
namespace {

// A change that could not be saved still holds for this run (see Store).
Answer unsaved(const std::string& error) {
  return fail("The change holds until Quillmarch closes, but it could not be saved: " + error);
}

// An empty history gives an empty array, not null.
Json history_json(const state::Store& store) {
  Json out = Json::array();
  for (const auto& report : store.snapshot().history) out.push_back(to_json(report));
  return out;
}

// Answers the effective output root after creating it.
Json output_root_json(const state::Store& store) {
  std::string root = state::effective_output_root(store.snapshot());
  // No result is looked at here, so the path is answered whether or not the folder could be made.
  state::create_folder_quietly(root);
  // JSON text must be UTF-8, while a path on disk may hold other bytes.
  return valid_utf8(root);
}

// Every command in this list is made here and so runs inline: its work must stay short, as it
// holds up the calling thread.
Command inline_command(std::string name,
                       std::function<Result<Work>(const Args&, const CommandContext&)> prepare) {
  return {std::move(name), Mode::Inline, std::move(prepare)};
}

}  // namespace

std::vector<Command> state_commands() {
  std::vector<Command> commands;
  commands.push_back(
      inline_command("output_root", [](const Args&, const CommandContext& context) -> Result<Work> {
        // Binds the store itself, not the context, so only the store has to outlive the closure.
        return [&store = *context.store]() -> Answer { return output_root_json(store); };
      }));
  commands.push_back(inline_command(
      "set_output_root", [](const Args& args, const CommandContext& context) -> Result<Work> {
        auto path = args.string("path");
        if (!path) return fail(path.error());
        // Stays empty for a blank path, which clears the chosen root and leaves the choice to
        // effective_output_root.
        std::optional<std::string> root;
        if (!is_blank(*path)) {
          if (auto usable = state::check_output_folder_on_disk(*path); !usable) {
            return fail(args.invalid("path", usable.error()));
          }
          root = *path;
        }
        return [&store = *context.store, root = std::move(root)]() -> Answer {
          if (auto saved = store.set_output_root(root); !saved) return unsaved(saved.error());
          // Runs after the change, so the folder created and answered is the new one.
          return output_root_json(store);
        };
      }));
  commands.push_back(
      inline_command("history", [](const Args&, const CommandContext& context) -> Result<Work> {
        return [&store = *context.store]() -> Answer { return history_json(store); };
      }));
  commands.push_back(inline_command(
      "forget_production", [](const Args& args, const CommandContext& context) -> Result<Work> {
        auto folder = args.string("folder");
        if (!folder) return fail(folder.error());
        // The folder is copied, since this function's locals are gone by the time the closure
        // runs.
        return [&store = *context.store, folder = *folder]() -> Answer {
          if (auto saved = store.forget_production(folder); !saved) return unsaved(saved.error());
          return history_json(store);
        };
      }));
  commands.push_back(
      inline_command("settings", [](const Args&, const CommandContext& context) -> Result<Work> {
        return [&store = *context.store]() -> Answer {
          // The same configuration the usage telemetry was built from.
          Json answer = to_json(state::Settings{
              store.snapshot().telemetry,
              telemetry::TelemetryConfig::from_build_and_environment().configured()});
          // The models the language setting offers, found without loading the recogniser.
          answer["languages"] = ocr::installed_model_languages();
          // What the engines that read the documents are kept from doing.
          engine::SandboxLayers layers = engine::engines_sandbox();
          // The fields and the summary come from the same layers value, so they cannot disagree.
          Json sandbox = engine::to_json(layers);
          sandbox["summary"] = engine::describe(layers);
          answer["sandbox"] = std::move(sandbox);
          answer["reason_codes"] = state::to_json(store.snapshot().reason_codes);
          return answer;
        };
      }));
  commands.push_back(inline_command(
      "set_settings", [](const Args& args, const CommandContext& context) -> Result<Work> {
        auto telemetry = args.boolean("telemetry");
        // Tests whether the argument could be read, not its value: false passes here and is stored
        // as allowed = false.
        if (!telemetry) return fail(telemetry.error());
        return [&store = *context.store, allowed = *telemetry]() -> Answer {
          if (auto saved = store.set_telemetry(allowed); !saved) return unsaved(saved.error());
          return Json(nullptr);
        };
      }));
  commands.push_back(inline_command(
      "set_reason_codes", [](const Args& args, const CommandContext& context) -> Result<Work> {
        auto codes = args.value("codes");
        if (!codes) return fail(codes.error());
        auto reasons = state::reasons_from_json(*codes);
        if (!reasons) return fail(args.invalid("codes", reasons.error()));
        // The closure is mutable so that it can move its list into the store. It is good for one
        // call, as a second would pass on a moved-from list.
        return [&store = *context.store, reasons = std::move(*reasons)]() mutable -> Answer {
          if (auto saved = store.set_reason_codes(std::move(reasons)); !saved) {
            return unsaved(saved.error());
          }
          return state::to_json(store.snapshot().reason_codes);
        };
      }));
  commands.push_back(
      inline_command("track", [](const Args& args, const CommandContext& context) -> Result<Work> {
        auto event = args.string("event");
        if (!event) return fail(event.error());
        auto props = args.optional_object("props");
        if (!props) return fail(props.error());
        // Unlike the other commands, this one holds the context by reference, so the context must
        // still exist when the work runs. Absent props become an empty object.
        return [&context, event = *event, props = props->value_or(Json::object())]() -> Answer {
          // Without telemetry the event is dropped and the answer is still null, so the caller
          // sees no difference.
          if (context.telemetry != nullptr)
            context.telemetry->send_event(*context.store, event, props);
          return Json(nullptr);
        };
      }));
  return commands;
}

}  // namespace qm::commands
