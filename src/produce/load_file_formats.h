#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The load files review platforms read beside a production's PDFs: a
// delimited DAT with one record per document and an Opticon OPT that maps
// each document's first Bates number to its file.
namespace qm::produce {

// One produced document as the load files describe it. Paths are relative
// to the production folder, with "/" between components; the formats turn
// them into the backslashed form importers expect.
struct LoadFileRecord {
  std::string first;  // Bates label of the first page
  std::string last;   // Bates label of the last page
  std::uint32_t pages = 0;
  std::string file_name;  // the source's file name
  std::string produced;   // the produced PDF
  std::string text;       // the document's text file
  std::uint32_t redactions = 0;
  std::string sha256;  // of the produced PDF
  // The first and last Bates labels of the document's family (an e-mail
  // and its attachments); empty for a document on its own.
  std::string begin_attach{};
  std::string end_attach{};
};

// The DAT's field names, in the order each line holds them.
inline constexpr std::string_view kDatFields[] = {
    "BEGBATES", "ENDBATES", "BEGATTACH", "ENDATTACH",  "PAGECOUNT", "FILENAME",
    "PRODFILE", "TEXTPATH", "REDACTED",  "REDACTIONS", "SHA256"};

// The whole DAT: a UTF-8 byte-order mark, a line of field names, then one
// line per record; every value between þ quotes, values separated by the
// character 0x14, lines ended by CRLF.
std::string dat_text(std::span<const LoadFileRecord> records);

// The whole OPT, one line per record: first Bates label, the volume, the
// produced PDF's path, "Y" for the document's first page, two empty fields
// and the page count, separated by commas and ended by CRLF.
std::string opt_text(std::span<const LoadFileRecord> records, std::string_view volume);

// Whether an OPT field can hold the value: the format has no quoting, so a
// comma or a line break would end the field or the line.
bool fits_opt_field(std::string_view value);

// A relative path with backslashes between its components.
std::string backslashed(std::string_view relative_path);

}  // namespace qm::produce
