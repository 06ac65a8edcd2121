#include "commands/dispatcher.h"

#include <exception>

namespace qm::commands {
namespace {

// An exception escaping a command is a fault in that command, not in the
// program: it becomes the call's error and later calls are served.
Answer run_guarded(const std::string& name, const std::function<Answer()>& body) {
  try {
    return body();
  } catch (const std::exception& error) {
    return fail("The command " + name + " failed unexpectedly: " + error.what());
  } catch (...) {
    return fail("The command " + name + " failed unexpectedly.");
  }
}

}  // namespace

Dispatcher::Dispatcher(std::vector<Command> commands, unsigned worker_threads)
    : commands_(std::move(commands)), pool_(worker_threads) {}

const Command* Dispatcher::find(std::string_view name) const {
  for (const Command& command : commands_) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

bool Dispatcher::dispatch(std::string_view name, const Json& args, const CommandContext& context,
                          Responder respond) {
  const Command* command = find(name);
  if (command == nullptr) {
    respond(fail("Command " + std::string(name) + " not found"));
    return false;
  }

  Work work;
  Answer prepared = run_guarded(command->name, [&]() -> Answer {
    auto decoded = command->prepare(Args(command->name, args), context);
    // What a command cannot decode is a fault of the call's arguments.
    if (!decoded) return failure(ErrorKind::InvalidArgument, decoded.error());
    work = std::move(*decoded);
    return Json();
  });
  if (!prepared) {
    respond(std::move(prepared));
    return true;
  }

  if (command->mode == Mode::Inline) {
    respond(run_guarded(command->name, work));
    return true;
  }
  pool_.submit([name = command->name, work = std::move(work), respond = std::move(respond)] {
    respond(run_guarded(name, work));
  });
  return true;
}

}  // namespace qm::commands
