/*
 * Joins the PDF, production, state and review commands into the one list a dispatcher is built
 * from; its lookup takes the first match, so on a duplicate name the earlier group wins.
 */
#include "commands/command_table.h"

#include "commands/pdf_commands.h"
#include "commands/produce_command.h"
#include "commands/review_commands.h"
#include "commands/state_commands.h"

namespace qm::commands {

std::vector<Command> command_table() {
  std::vector<Command> table = pdf_commands();
  for (Command& command : production_commands()) table.push_back(std::move(command));
  for (Command& command : state_commands()) table.push_back(std::move(command));
  for (Command& command : review_commands()) table.push_back(std::move(command));
  return table;
}

}  // namespace qm::commands
