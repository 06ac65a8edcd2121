#pragma once

#include <string>
#include <string_view>

namespace qm::review {

// How a reviewed document's file stands against the fingerprint the review
// keeps for it. Only Ok may be produced as it is: the marks of any other
// were placed on bytes that are not there now.
enum class DocumentStatus { Ok, Changed, Missing, Unreadable };

// "ok", "changed", "missing" or "unreadable".
std::string_view status_name(DocumentStatus status);

struct DocumentCheck {
  DocumentStatus status = DocumentStatus::Ok;
  // Why an Unreadable file cannot be read, as opening it for review says.
  std::string problem{};
};

// Missing when nothing is at the path; Unreadable when what is there cannot
// be read as a document (a folder, a FIFO, no permission, too large);
// Changed when its bytes no longer have the fingerprint `sha256`. The file
// is streamed through the digest, so its size costs time, not memory.
DocumentCheck check_document(const std::string& path, std::string_view sha256);

}  // namespace qm::review
