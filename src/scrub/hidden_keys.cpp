#include "scrub/hidden_keys.h"

#include <algorithm>
#include <array>

namespace qm::scrub {
namespace {

// Hidden wherever they occur: XMP, page-piece data and its date,
// thumbnails, automatic and opening actions, scripts and the document's
// script names, embedded file streams and the document's attachment names,
// and the document's optional-content layers (their names, and which are
// off: produced pages keep only what showed, so every layer left is on).
constexpr std::array<std::string_view, 11> kHiddenKeys = {
    "/Metadata", "/PieceInfo",  "/LastModified", "/Thumb",         "/AA",           "/OpenAction",
    "/JS",       "/JavaScript", "/EF",           "/EmbeddedFiles", "/OCProperties",
};

// pdfTeX and its relatives name the file a figure came from with
// /PTEX.FileName, and copy its page number and information dictionary.
constexpr std::string_view kImportedFigurePrefix = "/PTEX.";

// The keys through which a link, an outline item or an action names the
// action to run (next).
constexpr std::array<std::string_view, 2> kActionKeys = {"/A", "/Next"};

bool is_javascript_action(QPDFObjectHandle value) {
  return value.isDictionary() && value.getKey("/S").isNameAndEquals("/JavaScript");
}

// An action entry holds one action, or for /Next an array of them.
bool runs_javascript(QPDFObjectHandle value) {
  if (!value.isArray()) return is_javascript_action(value);
  for (auto& item : value.aitems()) {
    if (is_javascript_action(item)) return true;
  }
  return false;
}

bool is_file_attachment(QPDFObjectHandle dictionary) {
  return dictionary.getKey("/Subtype").isNameAndEquals("/FileAttachment");
}

bool is_hidden(QPDFObjectHandle dictionary, const std::string& key) {
  auto named = [&](std::string_view hidden) { return key == hidden; };
  if (std::ranges::any_of(kHiddenKeys, named)) return true;
  if (key.starts_with(kImportedFigurePrefix)) return true;
  if (std::ranges::any_of(kActionKeys, named)) return runs_javascript(dictionary.getKey(key));
  return key == "/FS" && is_file_attachment(dictionary);
}

}  // namespace

std::vector<std::string> hidden_keys(QPDFObjectHandle dictionary) {
  std::vector<std::string> found;
  if (!dictionary.isDictionary()) return found;
  for (const std::string& key : dictionary.getKeys()) {
    if (is_hidden(dictionary, key)) found.push_back(key);
  }
  return found;
}

bool is_own_producer(QPDFObjectHandle value) {
  return value.isString() && value.getUTF8Value() == kOwnProducer;
}

std::vector<std::string> hidden_info_keys(QPDFObjectHandle info) {
  std::vector<std::string> found;
  if (!info.isDictionary()) return found;
  for (const std::string& key : info.getKeys()) {
    if (key != "/Producer" || !is_own_producer(info.getKey(key))) found.push_back(key);
  }
  return found;
}

}  // namespace qm::scrub
