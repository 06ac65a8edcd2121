/*
 * Reads a source PDF's information dictionary, once for the strings to search for in its copy and
 * once for the author and date to show. Both readers repair a damaged file where they can, and
 * treat a missing dictionary as empty details, not as an error.
 */
#include <array>

#include "scrub/qpdf_boundary.h"
#include "scrub/scrub.h"

namespace qm::scrub {
namespace {

// The entries of a source's document information whose values must not
// reappear anywhere in its produced copy.
constexpr std::array<const char*, 3> kIdentifyingInfoKeys = {"/Author", "/Creator", "/Title"};

// True for the empty string as well.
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
          // Skips missing entries too, as they read as null.
          if (!value.isString()) continue;
          std::string text = value.getUTF8Value();
          // Blanks around other text are kept, so the string stays as the document has it.
          if (!is_blank(text)) strings.push_back(std::move(text));
        }
        return strings;
      });
}

std::string pdf_date_text(std::string_view pdf_date) {
  if (pdf_date.starts_with("D:")) pdf_date.remove_prefix(2);
  // Eight digits are needed once the prefix is gone: "D:20240307090500" leaves "20240307090500"
  // and gives "2024-03-07", while "D:202403" leaves six and gives "". The time and zone after them
  // are not looked at.
  if (pdf_date.size() < 8) return "";
  for (std::size_t at = 0; at < 8; ++at) {
    if (pdf_date[at] < '0' || pdf_date[at] > '9') return "";
  }
  // The loop above has made sure that these are digits, so the subtraction gives 0 to 9: '0' and
  // '3' make month 3.
  int month = (pdf_date[4] - '0') * 10 + (pdf_date[5] - '0');
  int day = (pdf_date[6] - '0') * 10 + (pdf_date[7] - '0');
  if (month < 1 || month > 12 || day < 1 || day > 31) return "";
  return std::string(pdf_date.substr(0, 4)) + "-" + std::string(pdf_date.substr(4, 2)) + "-" +
         std::string(pdf_date.substr(6, 2));
}

Result<DocumentDetails> document_details(const std::string& path) {
  return at_boundary<DocumentDetails>(
      "read the document information of " + path, [&]() -> Result<DocumentDetails> {
        QPDF pdf;
        read_leniently(pdf, path);
        QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
        DocumentDetails details;
        if (!info.isDictionary()) return details;
        if (QPDFObjectHandle author = info.getKey("/Author"); author.isString()) {
          std::string text = author.getUTF8Value();
          if (!is_blank(text)) details.author = std::move(text);
        }
        if (QPDFObjectHandle created = info.getKey("/CreationDate"); created.isString()) {
          // A date that cannot be read leaves this empty and does not fail the call.
          details.date = pdf_date_text(created.getUTF8Value());
        }
        return details;
      });
}

}  // namespace qm::scrub
