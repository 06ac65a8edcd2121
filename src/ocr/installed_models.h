#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qm::ocr {

// The folder the recogniser loads its models from: $TESSDATA_PREFIX when
// set, as the recogniser itself reads it, else where Debian's model
// packages (tesseract-ocr-*) put them.
std::filesystem::path model_folder();

// The languages of the models in that folder that read text, sorted, for
// the language setting. Read from the folder alone, so the window can offer
// them without loading the recogniser.
std::vector<std::string> installed_model_languages();

}  // namespace qm::ocr
