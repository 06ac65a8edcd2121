#include "ocr/shared_recognizer.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace qm::ocr {
namespace {

constexpr std::string_view kProbeLanguage = "eng";

struct Shared {
  std::mutex mutex;
  std::unique_ptr<Recognizer> recognizer;
  std::atomic<std::uint64_t> count{0};
};

Shared& shared() {
  static Shared instance;
  return instance;
}

// The recogniser for `language`; the caller holds the mutex.
Result<Recognizer*> recognizer_for(Shared& state, std::string_view language) {
  if (state.recognizer && state.recognizer->language() == language) {
    return state.recognizer.get();
  }
  // The model in use stays until its successor has loaded: a name that
  // fails costs the next page nothing.
  auto made = Recognizer::create(language);
  if (!made) return fail(made.error());
  state.recognizer = std::move(*made);
  return state.recognizer.get();
}

}  // namespace

Result<RecognizedPage> recognize(const RgbaView& image, int dpi, std::string_view language) {
  Shared& state = shared();
  std::scoped_lock lock(state.mutex);
  auto recognizer = recognizer_for(state, language);
  if (!recognizer) return fail(recognizer.error());
  state.count.fetch_add(1);
  return (*recognizer)->read(image, dpi);
}

std::uint64_t recognition_count() {
  return shared().count.load();
}

Result<std::vector<std::string>> installed_languages() {
  Shared& state = shared();
  std::scoped_lock lock(state.mutex);
  // Any loaded model can list the others; English is the one the
  // installation brings.
  Recognizer* any = state.recognizer.get();
  if (any == nullptr) {
    auto made = recognizer_for(state, kProbeLanguage);
    if (!made) return fail(made.error());
    any = *made;
  }
  return any->installed_languages();
}

}  // namespace qm::ocr
