#include <array>

#include "scrub/qpdf_boundary.h"
#include "scrub/scrub.h"

namespace qm::scrub {
namespace {

// The entries of a source's document information whose values must not
// reappear anywhere in its produced copy.
constexpr std::array<const char*, 3> kIdentifyingInfoKeys = {"/Author", "/Creator", "/Title"};

bool is_blank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

Result<std::vector<std::string>> info_strings(const std::string& path) {
  return at_boundary<std::vector<std::string>>(
      "read the document information of " + path, [&]() -> Result<std::vector<std::string>> {
        QPDF pdf;
        read_leniently(pdf, path);
        QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
        std::vector<std::string> strings;
        if (!info.isDictionary()) return strings;
        for (const char* key : kIdentifyingInfoKeys) {
          QPDFObjectHandle value = info.getKey(key);
          if (!value.isString()) continue;
          std::string text = value.getUTF8Value();
          if (!is_blank(text)) strings.push_back(std::move(text));
        }
        return strings;
      });
}

}  // namespace qm::scrub
