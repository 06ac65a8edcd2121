/*
 * Tells whether a document on the disk is still the one whose fingerprint was given, by hashing it
 * afresh and comparing.
 */
#include "review/document_check.h"

#include <sys/stat.h>

#include <cerrno>

#include "pdf/source_file.h"

namespace qm::review {

std::string_view status_name(DocumentStatus status) {
  switch (status) {
    case DocumentStatus::Ok:
      return "ok";
    case DocumentStatus::Changed:
      return "changed";
    case DocumentStatus::Missing:
      return "missing";
    case DocumentStatus::Unreadable:
      return "unreadable";
  }
  // Reached only by a value outside the enumerators.
  return "unreadable";
}

DocumentCheck check_document(const std::string& path, std::string_view sha256) {
  struct stat info {};
  // Only these two errors mean the file is missing; after any other, such as a denied permission,
  // opening it is still tried and supplies the error text.
  if (::stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
    return {DocumentStatus::Missing};
  }
  auto file = pdf::open_source_file(path);
  if (!file) return {DocumentStatus::Unreadable, file.error()};
  auto fingerprint = pdf::fingerprint_file(file->get());
  if (!fingerprint) return {DocumentStatus::Unreadable, fingerprint.error()};
  return {*fingerprint == sha256 ? DocumentStatus::Ok : DocumentStatus::Changed};
}

}  // namespace qm::review
