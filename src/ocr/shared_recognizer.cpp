#include "ocr/shared_recognizer.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

#include "ocr/language.h"
#include "ocr/recognizer_module.h"
#include "platform/process_paths.h"
#include "platform/shared_library.h"

namespace qm::ocr {
namespace {

constexpr std::string_view kProbeLanguage = "eng";

// The installed resource folder, then the executable's own folder (a build
// tree), as for the window module: the module must match the executable,
// so the system's library search is never asked.
Result<platform::SharedLibrary> load_module() {
  std::string file = platform::shared_library_file_name(kRecognizerModuleStem);
  auto exe = platform::executable_folder();
  if (!exe) return fail("the program's folder is unknown");
  for (const auto& candidate : {*exe / ".." / "lib" / "quillmarch" / file, *exe / file}) {
    std::error_code error;
    if (std::filesystem::exists(candidate, error)) {
      return platform::SharedLibrary::open(candidate.string());
    }
  }
  return fail("no " + file + " beside the program or in its lib/quillmarch folder");
}

Result<const RecognizerEntry*> bind_entry(const platform::SharedLibrary& module) {
  auto entry_point = reinterpret_cast<RecognizerEntryPoint>(module.symbol(kRecognizerEntrySymbol));
  const RecognizerEntry* entry = entry_point != nullptr ? entry_point() : nullptr;
  if (entry == nullptr) return fail(module.name() + " has no recogniser in it");
  if (std::string_view(entry->build_version) != QUILLMARCH_VERSION) {
    return fail(module.name() + " belongs to another version of the program");
  }
  return entry;
}

struct RecognizerDeleter {
  const RecognizerEntry* entry;
  void operator()(Recognizer* recognizer) const { entry->destroy(recognizer); }
};
using RecognizerHandle = std::unique_ptr<Recognizer, RecognizerDeleter>;

struct Shared {
  std::mutex mutex;
  std::unique_ptr<platform::SharedLibrary> module;  // never unloaded once loaded
  const RecognizerEntry* entry = nullptr;
  std::string load_failure;
  RecognizerHandle recognizer{nullptr, {nullptr}};
  std::string language;
  std::atomic<std::uint64_t> count{0};
};

Shared& shared() {
  // Never destroyed: the recogniser's model and its module stay until the
  // process ends rather than being torn down in an order nobody controls.
  static Shared* const instance = new Shared();
  return *instance;
}

// The module's table, loading it on first use; the caller holds the mutex.
Result<const RecognizerEntry*> module_entry(Shared& state) {
  if (state.entry != nullptr) return state.entry;
  if (!state.load_failure.empty()) return fail(state.load_failure);
  // The OpenMP runtime the module brings reads its thread limit as it loads.
  ::setenv("OMP_THREAD_LIMIT", "1", /*overwrite=*/0);
  auto module = load_module();
  auto entry = module ? bind_entry(*module) : Result<const RecognizerEntry*>(fail(module.error()));
  if (!entry) {
    state.load_failure = "Could not load the text recogniser: " + entry.error();
    return fail(state.load_failure);
  }
  state.module = std::make_unique<platform::SharedLibrary>(std::move(*module));
  state.entry = *entry;
  return state.entry;
}

// The recogniser for `language`; the caller holds the mutex.
Result<Recognizer*> recognizer_for(Shared& state, std::string_view language) {
  if (auto checked = check_language(language); !checked) return fail(checked.error());
  auto entry = module_entry(state);
  if (!entry) return fail(entry.error());
  if (state.recognizer && state.language == language) return state.recognizer.get();
  // The model in use stays until its successor has loaded: a name that
  // fails costs the next page nothing.
  auto made = (*entry)->create(language);
  if (!made) return fail(made.error());
  state.recognizer = RecognizerHandle(*made, RecognizerDeleter{*entry});
  state.language = std::string(language);
  return state.recognizer.get();
}

}  // namespace

Result<RecognizedPage> recognize(const ImageView& image, int dpi, std::string_view language) {
  Shared& state = shared();
  std::scoped_lock lock(state.mutex);
  auto recognizer = recognizer_for(state, language);
  if (!recognizer) return fail(recognizer.error());
  state.count.fetch_add(1);
  return state.entry->read(**recognizer, image, dpi);
}

Result<std::string> recognizer_version() {
  Shared& state = shared();
  std::scoped_lock lock(state.mutex);
  auto entry = module_entry(state);
  if (!entry) return fail(entry.error());
  return (*entry)->version();
}

std::uint64_t recognition_count() {
  return shared().count.load();
}

Result<std::vector<std::string>> installed_languages() {
  Shared& state = shared();
  std::scoped_lock lock(state.mutex);
  // Any loaded model can list the others; English is the one the
  // installation brings.
  auto recognizer = state.recognizer ? Result<Recognizer*>(state.recognizer.get())
                                     : recognizer_for(state, kProbeLanguage);
  if (!recognizer) return fail(recognizer.error());
  return state.entry->installed_languages(**recognizer);
}

}  // namespace qm::ocr
