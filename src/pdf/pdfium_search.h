#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pdf/pdfium.h"
#include "util/result.h"

namespace qm::pdf {

// Where to look for the engine library and what it is called.
struct PdfiumLocation {
  std::vector<std::filesystem::path> folders;
  std::string file_name;
};

// The installed resource folder (<exe dir>/../lib/quillmarch), the folder of
// the executable, then the source tree's resources folder.
PdfiumLocation default_pdfium_location();

// The first folder that holds the library file, if any.
std::optional<std::filesystem::path> choose_pdfium_folder(const PdfiumLocation& location);

// Binds the library from the chosen folder, falling back to the bare file
// name through the system's library search. The error reads
// "Could not load the PDF engine: {reason}" with the last failure's reason.
Result<BoundLibrary> find_and_bind_pdfium(const PdfiumLocation& location);

// Binds and installs the process-wide engine unless one is installed already.
Result<void> init_pdfium(const PdfiumLocation& location = default_pdfium_location());

}  // namespace qm::pdf
