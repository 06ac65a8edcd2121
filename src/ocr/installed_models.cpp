/*
 * Finds the recogniser's model folder and lists the languages in it by file name alone, without
 * opening a model.
 */
#include "ocr/installed_models.h"

#include <algorithm>
#include <cstdlib>

#include "ocr/language.h"

namespace qm::ocr {
namespace {

constexpr const char* kDebianModelFolder = "/usr/share/tesseract-ocr/5/tessdata";
constexpr std::string_view kModelExtension = ".traineddata";
// The orientation model reads no text.
constexpr std::string_view kOrientationModel = "osd";

}  // namespace

// A variable set to nothing counts as unset.
std::filesystem::path model_folder() {
  const char* prefix = std::getenv("TESSDATA_PREFIX");
  if (prefix != nullptr && *prefix != '\0') return prefix;
  return kDebianModelFolder;
}

std::vector<std::string> installed_model_languages() {
  std::vector<std::string> languages;
  std::error_code error;
  // A folder that cannot be opened gives an empty list, not an exception.
  for (const auto& entry : std::filesystem::directory_iterator(model_folder(), error)) {
    std::string name = entry.path().filename().string();
    if (!name.ends_with(kModelExtension)) continue;
    // "eng.traineddata" has 15 characters and loses 12, leaving "eng". A file named just
    // ".traineddata" leaves nothing, which valid_language refuses.
    name.resize(name.size() - kModelExtension.size());
    if (name != kOrientationModel && valid_language(name)) languages.push_back(std::move(name));
  }
  std::sort(languages.begin(), languages.end());
  return languages;
}

}  // namespace qm::ocr
