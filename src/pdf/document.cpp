#include "pdf/document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>

#include "pdf/engine_error.h"
#include "util/os_error.h"

namespace qm::pdf {

// The operating-system file and the access record the engine reads through.
// Its address is handed to the engine, so it lives on the heap and never moves.
struct Document::FileSource {
  int fd = -1;
  FPDF_FILEACCESS access{};

  ~FileSource() {
    if (fd >= 0) ::close(fd);
  }

  // The engine's block reader: exactly `size` bytes at `position`, or failure.
  static int read_block(void* param, unsigned long position, unsigned char* buffer,
                        unsigned long size) {
    auto* source = static_cast<FileSource*>(param);
    unsigned long done = 0;
    while (done < size) {
      ssize_t got =
          ::pread(source->fd, buffer + done, size - done, static_cast<off_t>(position + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return 0;
      done += static_cast<unsigned long>(got);
    }
    return 1;
  }
};

// The form-fill record must outlive the environment created from it.
struct Document::FormInfo {
  FPDF_FORMFILLINFO info{};
};

std::string open_failure_message(const std::string& reason) {
  return "Could not open this PDF (" + reason + ").";
}

Document::Document(std::unique_ptr<FileSource> source, DocumentHandle document)
    : source_(std::move(source)), document_(std::move(document)) {}

Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Result<Document> Document::open(const std::string& path) {
  const Engine& pdf = engine();

  auto source = std::make_unique<FileSource>();
  source->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (source->fd < 0) return fail(open_failure_message(os_error_text(errno)));

  struct stat info {};
  if (::fstat(source->fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    return fail(open_failure_message(os_error_text(EISDIR)));
  }

  off_t end = ::lseek(source->fd, 0, SEEK_END);
  std::uint64_t length = end < 0 ? 0 : static_cast<std::uint64_t>(end);
  // The access record carries a 32-bit length; a larger file would be read
  // as a truncated one.
  if (length > std::numeric_limits<std::uint32_t>::max()) {
    return fail(open_failure_message("files of 4 GiB or more are not supported"));
  }
  source->access.m_FileLen = static_cast<unsigned long>(length);
  source->access.m_GetBlock = &FileSource::read_block;
  source->access.m_Param = source.get();

  unsigned long error_code = 0;
  FPDF_DOCUMENT raw = pdf.locked([&](const EngineApi& api) {
    FPDF_DOCUMENT loaded = api.FPDF_LoadCustomDocument(&source->access, nullptr);
    if (loaded == nullptr) error_code = api.FPDF_GetLastError();
    return loaded;
  });
  if (raw == nullptr) {
    auto kind = engine_error_from_code(error_code);
    if (kind == EngineErrorKind::Password) return fail(kPasswordMessage);
    return fail(open_failure_message(describe(kind)));
  }

  Document document(std::move(source), DocumentHandle(raw));
  auto form_info = std::make_unique<FormInfo>();
  form_info->info.version = 1;
  FormHandle form(pdf.call(&EngineApi::FPDFDOC_InitFormFillEnvironment, raw, &form_info->info));
  if (form && pdf.call(&EngineApi::FPDF_GetFormType, raw) != 0) {
    document.form_info_ = std::move(form_info);
    document.form_ = std::move(form);
  }
  return document;
}

int Document::page_count() const {
  return engine().call(&EngineApi::FPDF_GetPageCount, document_.get());
}

Result<Page> Document::load_page(int index) const {
  if (index < 0 || index >= page_count()) {
    return fail(describe(EngineErrorKind::PageIndexOutOfRange));
  }
  unsigned long error_code = 0;
  FPDF_PAGE raw = engine().locked([&](const EngineApi& api) {
    FPDF_PAGE loaded = api.FPDF_LoadPage(document_.get(), index);
    if (loaded == nullptr) error_code = api.FPDF_GetLastError();
    return loaded;
  });
  if (raw == nullptr) return fail(describe(engine_error_from_code(error_code)));
  return Page(*this, PageHandle(raw));
}

std::optional<Page> Document::try_load_page(int index) const {
  PageHandle raw(engine().call(&EngineApi::FPDF_LoadPage, document_.get(), index));
  if (!raw) return std::nullopt;
  return Page(*this, std::move(raw));
}

float Page::width() const {
  return engine().call(&EngineApi::FPDF_GetPageWidthF, page_.get());
}

float Page::height() const {
  return engine().call(&EngineApi::FPDF_GetPageHeightF, page_.get());
}

}  // namespace qm::pdf
