/*
 * Turns an open file or a string of bytes into an engine document. open_file and open_bytes fill a
 * FileSource with a length, a block reader and its own address, then pass it to load, which hands
 * it to the engine and adds a form environment if the document has a form. The engine can call
 * back for blocks long after loading, so the source moves into the Document and stays until the
 * document is closed. Pages are then loaded through the Document's handle.
 */
#include "pdf/document.h"

#include <unistd.h>

#include <sys/stat.h>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "pdf/pdfium_error.h"

namespace qm::pdf {

// What the engine reads the document from, and the access record it reads
// through. Its address is handed to the engine, so it lives on the heap and
// never moves.
struct Document::FileSource {
  UniqueFd file;      // read lazily, block by block
  std::string bytes;  // or every byte, already in memory
  FPDF_FILEACCESS access{};

  // The engine's block readers: exactly `size` bytes at `position`, or failure.
  static int read_file(void* param, unsigned long position, unsigned char* buffer,
                       unsigned long size) {
    auto* source = static_cast<FileSource*>(param);
    unsigned long done = 0;
    while (done < size) {
      // pread may return fewer bytes than asked for, so the loop goes on from where it stopped: if
      // 1000 of 4096 bytes arrive, the next call asks for 3096 at position + 1000.
      ssize_t got = ::pread(source->file.get(), buffer + done, size - done,
                            static_cast<off_t>(position + done));
      if (got < 0 && errno == EINTR) continue;
      // Zero means the file ended before the block was full. A partly filled block counts as
      // failure.
      if (got <= 0) return 0;
      done += static_cast<unsigned long>(got);
    }
    return 1;
  }

  static int read_memory(void* param, unsigned long position, unsigned char* buffer,
                         unsigned long size) {
    const std::string& bytes = static_cast<FileSource*>(param)->bytes;
    // The first test keeps the subtraction from wrapping, and position + size is never computed,
    // so it cannot overflow. With 100 bytes, position 90 and size 20 is refused because 20 > 10.
    if (position > bytes.size() || size > bytes.size() - position) return 0;
    std::memcpy(buffer, bytes.data() + position, size);
    return 1;
  }
};

// The form-fill record must outlive the environment created from it.
struct Document::FormInfo {
  FPDF_FORMFILLINFO info{};
};

Document::Document(std::unique_ptr<FileSource> source, DocumentHandle document)
    : source_(std::move(source)), document_(std::move(document)) {}

Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
// Defaulted here, where FileSource and FormInfo are complete types, as unique_ptr needs in order
// to delete them.
Document::~Document() = default;

Result<Document> Document::open(const std::string& path) {
  pdfium();  // before any file is touched: reading it early is the caller's error
  auto file = open_source_file(path);
  if (!file) return fail(file.error());
  return open_file(std::move(*file));
}

Result<Document> Document::open_file(UniqueFd file) {
  auto source = std::make_unique<FileSource>();
  source->file = std::move(file);
  // open_source_file refused a file too large for the 32-bit length.
  struct stat info {};
  std::uint64_t length =
      ::fstat(source->file.get(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  source->access.m_FileLen = static_cast<unsigned long>(length);
  source->access.m_GetBlock = &FileSource::read_file;
  // This address stays valid when the unique_ptr is moved into load and then into the Document:
  // ownership changes hands, the object stays put.
  source->access.m_Param = source.get();
  return load(std::move(source));
}

Result<Document> Document::open_bytes(std::string bytes) {
  pdfium();
  if (bytes.size() >= kMaxSourceBytes) {
    return fail(open_failure_message(kTooLargeReason));
  }
  auto source = std::make_unique<FileSource>();
  source->bytes = std::move(bytes);
  // The size is read from the stored string, because the parameter has just been moved from.
  source->access.m_FileLen = static_cast<unsigned long>(source->bytes.size());
  source->access.m_GetBlock = &FileSource::read_memory;
  source->access.m_Param = source.get();
  return load(std::move(source));
}

Result<Document> Document::create() {
  DocumentHandle document(pdfium().call(&PdfiumApi::FPDF_CreateNewDocument));
  if (!document) return fail(describe(PdfiumErrorKind::DocumentCreation));
  return Document(nullptr, std::move(document));
}

Result<Document> Document::load(std::unique_ptr<FileSource> source) {
  const Pdfium& pdf = pdfium();
  unsigned long error_code = 0;
  FPDF_DOCUMENT raw = pdf.locked([&](const PdfiumApi& api) {
    FPDF_DOCUMENT loaded = api.FPDF_LoadCustomDocument(&source->access, nullptr);
    if (loaded == nullptr) error_code = api.FPDF_GetLastError();
    return loaded;
  });
  if (raw == nullptr) {
    auto kind = pdfium_error_from_code(error_code);
    if (kind == PdfiumErrorKind::Password) return fail(kPasswordMessage);
    return fail(open_failure_message(describe(kind)));
  }

  // From here on the Document owns the raw handle, so it is closed however this function ends.
  Document document(std::move(source), DocumentHandle(raw));
  auto form_info = std::make_unique<FormInfo>();
  form_info->info.version = 1;
  // If there is no form, both locals are dropped at the end. The handle is declared after its
  // record and so is destroyed first, while the record still exists.
  FormHandle form(pdf.call(&PdfiumApi::FPDFDOC_InitFormFillEnvironment, raw, &form_info->info));
  if (form && pdf.call(&PdfiumApi::FPDF_GetFormType, raw) != 0) {
    document.form_info_ = std::move(form_info);
    document.form_ = std::move(form);
  }
  return document;
}

int Document::page_count() const {
  return pdfium().call(&PdfiumApi::FPDF_GetPageCount, document_.get());
}

Result<Page> Document::load_page(int index) const {
  // A negative index gets the same page-range error. With 3 pages, 0 to 2 pass.
  if (index < 0 || index >= page_count()) {
    return fail(describe(PdfiumErrorKind::PageIndexOutOfRange));
  }
  unsigned long error_code = 0;
  FPDF_PAGE raw = pdfium().locked([&](const PdfiumApi& api) {
    FPDF_PAGE loaded = api.FPDF_LoadPage(document_.get(), index);
    if (loaded == nullptr) error_code = api.FPDF_GetLastError();
    return loaded;
  });
  if (raw == nullptr) return fail(describe(pdfium_error_from_code(error_code)));
  // The page keeps this Document's address, so the Document must stay in place while the page is
  // in use.
  return Page(*this, PageHandle(raw));
}

// There is no range check of its own, and the reason for a refusal is dropped, so a single call is
// enough.
std::optional<Page> Document::try_load_page(int index) const {
  PageHandle raw(pdfium().call(&PdfiumApi::FPDF_LoadPage, document_.get(), index));
  if (!raw) return std::nullopt;
  return Page(*this, std::move(raw));
}

float Page::width() const {
  return pdfium().call(&PdfiumApi::FPDF_GetPageWidthF, page_.get());
}

float Page::height() const {
  return pdfium().call(&PdfiumApi::FPDF_GetPageHeightF, page_.get());
}

}  // namespace qm::pdf
