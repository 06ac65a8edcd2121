#include "pdf/save.h"

#include "pdf/engine.h"
#include "pdf/engine_error.h"

namespace qm::pdf {
namespace {

// The engine's write record first, so the callback can find the buffer.
struct BufferWriter {
  FPDF_FILEWRITE record{1, &BufferWriter::write};
  std::string bytes;

  static int write(FPDF_FILEWRITE* self, const void* data, unsigned long size) {
    auto* writer = reinterpret_cast<BufferWriter*>(self);
    writer->bytes.append(static_cast<const char*>(data), size);
    return 1;
  }
};

}  // namespace

Result<std::string> save_document(FPDF_DOCUMENT document, std::optional<int> version) {
  BufferWriter writer;
  constexpr FPDF_DWORD kCompleteFile = 0;
  FPDF_BOOL saved =
      version ? engine().call(&EngineApi::FPDF_SaveWithVersion, document, &writer.record,
                              kCompleteFile, *version)
              : engine().call(&EngineApi::FPDF_SaveAsCopy, document, &writer.record, kCompleteFile);
  if (!saved) return fail(describe(EngineErrorKind::Unknown));
  return std::move(writer.bytes);
}

}  // namespace qm::pdf
