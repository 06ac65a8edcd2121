#pragma once

#include <chrono>
#include <future>
#include <string>

#include "commands/dispatcher.h"

namespace qm::testing {

// Dispatches one call and waits for its answer, as a front end would.
inline commands::Answer call(commands::Dispatcher& dispatcher, const std::string& name,
                             const Json& args = Json::object(),
                             const commands::CommandContext& context = {}) {
  auto answered = std::make_shared<std::promise<commands::Answer>>();
  auto future = answered->get_future();
  dispatcher.dispatch(name, args, context, [answered](commands::Answer answer) {
    answered->set_value(std::move(answer));
  });
  if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    return fail("no answer within 60 seconds");
  }
  return future.get();
}

// The JSON of an answer, whether the command built it as a document or
// wrote it out as text.
inline Json json_of(const commands::Body& body) {
  if (const auto* text = std::get_if<commands::JsonText>(&body)) {
    auto parsed = parse_json(text->text);
    if (!parsed) return Json("unreadable answer: " + parsed.error());
    return *parsed;
  }
  return std::get<Json>(body);
}

}  // namespace qm::testing
