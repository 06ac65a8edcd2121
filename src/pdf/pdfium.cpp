#include "pdf/pdfium.h"

#include <atomic>
#include <stdexcept>

namespace qm::pdf {
namespace {

// The engine handle: written once at start-up, read by every command.
std::atomic<Pdfium*> g_engine{nullptr};
std::mutex g_install_mutex;

}  // namespace

Result<BoundLibrary> bind_library(const std::string& name) {
  auto library = platform::SharedLibrary::open(name);
  if (!library) return fail(library.error());

  PdfiumApi api;
  const char* missing = nullptr;
#define QM_RESOLVE_ENTRY_POINT(entry, ret, params)                      \
  api.entry = reinterpret_cast<ret(*) params>(library->symbol(#entry)); \
  if (api.entry == nullptr && missing == nullptr) missing = #entry;
  QM_ENGINE_ENTRY_POINTS(QM_RESOLVE_ENTRY_POINT)
#undef QM_RESOLVE_ENTRY_POINT

  if (missing != nullptr) {
    return fail(name + " does not export " + missing);
  }
  return BoundLibrary{std::move(*library), api};
}

Pdfium::Pdfium(BoundLibrary bound) : library_(std::move(bound.library)), api_(bound.api) {
  FPDF_LIBRARY_CONFIG config{};
  config.version = 2;
  api_.FPDF_InitLibraryWithConfig(&config);
}

void install_pdfium(std::unique_ptr<Pdfium> engine) {
  std::scoped_lock lock(g_install_mutex);
  if (g_engine.load() != nullptr) return;
  // The engine lives until the process exits: worker threads may still be
  // using it while static destructors run.
  g_engine.store(engine.release());
}

bool pdfium_installed() {
  return g_engine.load() != nullptr;
}

const Pdfium& pdfium() {
  const Pdfium* current = g_engine.load();
  if (current == nullptr) throw std::logic_error("pdfium::init must run at startup");
  return *current;
}

}  // namespace qm::pdf
