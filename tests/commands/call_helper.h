#pragma once

#include <chrono>
#include <future>
#include <string>

#include "commands/dispatcher.h"

namespace qm::testing {

// Dispatches one call and waits for its answer, as a front end would.
inline commands::Answer call(commands::Dispatcher& dispatcher, const std::string& name,
                             const Json& args = Json::object()) {
  auto answered = std::make_shared<std::promise<commands::Answer>>();
  auto future = answered->get_future();
  dispatcher.dispatch(name, args, commands::CommandContext{}, [answered](commands::Answer answer) {
    answered->set_value(std::move(answer));
  });
  if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    return fail("no answer within 60 seconds");
  }
  return future.get();
}

}  // namespace qm::testing
