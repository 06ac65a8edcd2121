#pragma once

#include <filesystem>
#include <string>

#include "util/result.h"

namespace qm::pdf {

// "Quillmarch sample.pdf" in the temporary folder.
std::filesystem::path sample_document_path();

// Builds the two-page fictional sample through the engine and writes it to
// sample_document_path(), replacing any earlier one. Answers the path.
Result<std::string> write_sample_document();

}  // namespace qm::pdf
