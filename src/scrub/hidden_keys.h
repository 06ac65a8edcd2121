#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include <string>
#include <string_view>
#include <vector>

// Which entries of a PDF are hidden data: the one rule that both the scrub
// and the check follow.
namespace qm::scrub {

// The keys of `dictionary` that hold hidden data: XMP metadata, page-piece
// data and its date, the /PTEX.* entries with which imported figures name
// their source file and carry its information dictionary, thumbnails,
// automatic and opening actions, JavaScript (scripts, the document's script
// names, and /A or /Next entries that run a script), embedded files, the
// file entry (/FS) of a file-attachment annotation, whose name and
// description say what was attached, and the optional-content properties
// (the layers' names and which of them are off).
std::vector<std::string> hidden_keys(QPDFObjectHandle dictionary);

// The producer that the engine writes into every document it creates. It
// names the program that made the copy, not anything about the source.
inline constexpr std::string_view kOwnProducer = "PDFium";

// True for a string that names our own producer.
bool is_own_producer(QPDFObjectHandle value);

// The entries of a document information dictionary that are not our own
// producer.
std::vector<std::string> hidden_info_keys(QPDFObjectHandle info);

}  // namespace qm::scrub
