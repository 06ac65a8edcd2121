#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pdf/handles.h"
#include "pdf/source_file.h"
#include "util/result.h"

namespace qm::pdf {

class Page;

// An open PDF: the engine's document, what it reads from (the file, lazily,
// or the file's bytes in memory), and the form-fill environment when the
// document has an interactive form. Members are declared so that they are
// released in the right order: the form environment first, then the
// document, then what it reads from.
class Document {
 public:
  // Opens the PDF at `path` without a password, reading it page by page as
  // the engine asks. The error is the final message for the user ("Could not
  // open this PDF (...)." or the password message).
  static Result<Document> open(const std::string& path);
  // Opens the PDF in a file opened with open_source_file, read as above.
  static Result<Document> open_file(UniqueFd file);
  // Opens a PDF from its bytes, which the document keeps: whatever happens
  // to the file meanwhile, the document reads exactly these bytes.
  static Result<Document> open_bytes(std::string bytes);
  // A new, empty document without a form, for pages copied into it.
  static Result<Document> create();

  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  ~Document();

  FPDF_DOCUMENT handle() const { return document_.get(); }
  // The form-fill environment, or nullptr for a document without a form.
  FPDF_FORMHANDLE form() const { return form_.get(); }
  int page_count() const;

  // Loads page `index`. An index at or past the page count fails with the
  // page-range description; other failures with the engine's description.
  Result<Page> load_page(int index) const;
  // Loads page `index`, or nothing when it is past the end or the engine
  // refuses it: for walks that stop at the first page they cannot load.
  std::optional<Page> try_load_page(int index) const;

 private:
  struct FileSource;
  struct FormInfo;
  Document(std::unique_ptr<FileSource> source, DocumentHandle document);
  static Result<Document> load(std::unique_ptr<FileSource> source);

  std::unique_ptr<FileSource> source_;
  DocumentHandle document_;
  std::unique_ptr<FormInfo> form_info_;
  FormHandle form_;
};

// A loaded page. It must not outlive the document it came from.
class Page {
 public:
  Page(const Document& document, PageHandle page) : document_(&document), page_(std::move(page)) {}

  FPDF_PAGE handle() const { return page_.get(); }
  const Document& document() const { return *document_; }
  // Size in points of the page as displayed (after its own rotation).
  float width() const;
  float height() const;

 private:
  const Document* document_;
  PageHandle page_;
};

inline constexpr const char* kPasswordMessage =
    "This PDF is password-protected. Remove the password and open it again.";

}  // namespace qm::pdf
