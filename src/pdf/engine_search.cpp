/*
 * Locates the PDF engine library, binds it and installs it for the whole process. init_engine
 * drives the steps and does nothing if an engine is already installed. The order of the folder
 * list sets the priority.
 */
#include "pdf/engine_search.h"

#include "platform/process_paths.h"

namespace qm::pdf {

EngineLocation default_engine_location() {
  EngineLocation location;
  if (auto exe = platform::executable_folder()) {
    location.folders.push_back(*exe / ".." / "lib" / "quillmarch");
    location.folders.push_back(*exe);
  }
  location.folders.emplace_back(QUILLMARCH_SOURCE_RESOURCES);
  location.file_name = platform::shared_library_file_name("pdfium");
  return location;
}

std::optional<std::filesystem::path> choose_engine_folder(const EngineLocation& location) {
  for (const auto& folder : location.folders) {
    // With the error_code overload, a folder that cannot be examined counts as not having the file
    // instead of throwing.
    std::error_code error;
    if (std::filesystem::exists(folder / location.file_name, error)) return folder;
  }
  return std::nullopt;
}

Result<BoundLibrary> find_and_bind_engine(const EngineLocation& location) {
  std::string first = location.file_name;
  if (auto folder = choose_engine_folder(location)) {
    first = (*folder / location.file_name).string();
  }
  auto bound = bind_library(first);
  // A bare name leaves the search to the system loader; it is not tried twice.
  if (!bound && first != location.file_name) bound = bind_library(location.file_name);
  if (!bound) return fail("Could not load the PDF engine: " + bound.error());
  return bound;
}

Result<void> init_engine(const EngineLocation& location) {
  if (engine_installed()) return {};
  auto bound = find_and_bind_engine(location);
  if (!bound) return fail(bound.error());
  install_engine(std::make_unique<Engine>(std::move(*bound)));
  return {};
}

}  // namespace qm::pdf
