/*
 * Locates the engine library, binds it and installs it for the process. The folder list is
 * searched in order, and the resulting path or bare name is handed to the binder, whose result
 * becomes the installed engine.
 */
#include "pdf/pdfium_search.h"

#include "platform/process_paths.h"

namespace qm::pdf {

PdfiumLocation default_pdfium_location() {
  PdfiumLocation location;
  if (auto exe = platform::executable_folder()) {
    location.folders.push_back(*exe / ".." / "lib" / "quillmarch");
    location.folders.push_back(*exe);
  }
  location.folders.emplace_back(QUILLMARCH_SOURCE_RESOURCES);
  location.file_name = platform::shared_library_file_name("pdfium");
  return location;
}

std::optional<std::filesystem::path> choose_pdfium_folder(const PdfiumLocation& location) {
  for (const auto& folder : location.folders) {
    // With an error code, a folder that cannot be examined counts as not holding the file instead
    // of throwing.
    std::error_code error;
    if (std::filesystem::exists(folder / location.file_name, error)) return folder;
  }
  return std::nullopt;
}

Result<BoundLibrary> find_and_bind_pdfium(const PdfiumLocation& location) {
  std::string first = location.file_name;
  if (auto folder = choose_pdfium_folder(location)) {
    first = (*folder / location.file_name).string();
  }
  auto bound = bind_library(first);
  // When no folder held the file, `first` already is the bare name, and a second try would repeat
  // the same one.
  if (!bound && first != location.file_name) bound = bind_library(location.file_name);
  if (!bound) return fail("Could not load the PDF engine: " + bound.error());
  return bound;
}

Result<void> init_pdfium(const PdfiumLocation& location) {
  // Once an engine is installed, `location` is ignored.
  if (pdfium_installed()) return {};
  auto bound = find_and_bind_pdfium(location);
  if (!bound) return fail(bound.error());
  install_pdfium(std::make_unique<Pdfium>(std::move(*bound)));
  return {};
}

}  // namespace qm::pdf
