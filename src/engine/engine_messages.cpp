/*
 * Words the errors for a lost or unloadable engine, naming the place of work where there is one.
 */
#include "engine/engine_messages.h"

namespace qm::engine {
namespace {

// "{file}, page {n}: ", or "Page {n}: " while the file is not known.
std::string place_prefix(const WorkPlace& place) {
  std::string page = std::to_string(place.page);
  // The page opens the sentence here, hence its capital.
  if (place.file.empty()) return "Page " + page + ": ";
  return place.file + ", page " + page + ": ";
}

}  // namespace

std::string could_not_load(std::string_view reason) {
  return "Could not load the PDF engine: " + std::string(reason);
}

std::string stopped_responding(const WorkPlace& place) {
  // The prefix ends in a colon and a space, so the message continues in lower case.
  return place_prefix(place) +
         "the PDF engine stopped responding, so this file cannot be processed.";
}

std::string stopped_unexpectedly(const WorkPlace& place, std::string_view cause) {
  return place_prefix(place) + "the PDF engine stopped unexpectedly (" + std::string(cause) + ")";
}

}  // namespace qm::engine
