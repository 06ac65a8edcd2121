#include "engine/sandbox.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "engine/landlock.h"
#include "engine/seccomp_filter.h"
#include "ocr/installed_models.h"
#include "ocr/ocr_cache.h"
#include "platform/process_paths.h"
#include "util/os_error.h"

namespace qm::engine {
namespace {

namespace fs = std::filesystem;

// The folders PDFium looks for system fonts in on Linux.
constexpr const char* kFontFolders[] = {
    "/usr/share/fonts",
    "/usr/local/share/fonts",
    "/usr/share/X11/fonts/Type1",
    "/usr/share/X11/fonts/TTF",
};

void warn(const char* layer, const std::string& why) {
  std::fprintf(stderr, "quillmarch engine: no %s: %s\n", layer, why.c_str());
}

Result<void> set_limit(int resource, rlim_t value) {
  rlimit limit{value, value};
  if (::setrlimit(resource, &limit) != 0) return fail(os_error_text(errno));
  return {};
}

// No core dumps: a crashed engine's memory holds the documents it read.
// The address-space cap makes a page that asks for a hundred gigabytes fail
// its allocation, which the engine reports, instead of driving the machine
// into swap. A limit already lower than ours stays.
Result<void> enter_limits(std::uint64_t memory_cap) {
  if (auto set = set_limit(RLIMIT_CORE, 0); !set) return fail("core dumps: " + set.error());
  // A production's plan receives a descriptor per document, and the limit
  // cannot be raised once the filter is in.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  if (memory_cap == 0) return {};
  rlimit current{};
  if (::getrlimit(RLIMIT_AS, &current) == 0 && current.rlim_max != RLIM_INFINITY &&
      current.rlim_max < memory_cap) {
    memory_cap = current.rlim_max;
  }
  if (auto set = set_limit(RLIMIT_AS, memory_cap); !set) return fail("memory cap: " + set.error());
  return {};
}

std::optional<std::uint64_t> scaled(std::string_view text) {
  std::uint64_t unit = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K':
      case 'k':
        unit = std::uint64_t{1} << 10;
        break;
      case 'M':
      case 'm':
        unit = std::uint64_t{1} << 20;
        break;
      case 'G':
      case 'g':
        unit = std::uint64_t{1} << 30;
        break;
      default:
        break;
    }
    if (unit != 1) text.remove_suffix(1);
  }
  std::uint64_t number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (number > UINT64_MAX / unit) return std::nullopt;
  return number * unit;
}

}  // namespace

Json to_json(const SandboxLayers& layers) {
  Json out = json_object(4);
  out["no_new_privs"] = layers.no_new_privs;
  out["landlock"] = layers.landlock;
  out["seccomp"] = layers.seccomp;
  out["limits"] = layers.limits;
  if (layers.switched_off) out["off"] = true;
  return out;
}

std::optional<SandboxLayers> sandbox_layers_from_json(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  SandboxLayers layers;
  auto flag = [&](const char* key, bool& into) {
    auto found = value.find(key);
    if (found == value.end()) return true;
    if (!found->is_boolean()) return false;
    into = found->get<bool>();
    return true;
  };
  auto landlock = value.find("landlock");
  if (landlock != value.end()) {
    auto abi = json_integer<int>(*landlock);
    if (!abi || *abi < 0) return std::nullopt;
    layers.landlock = *abi;
  }
  if (!flag("no_new_privs", layers.no_new_privs) || !flag("seccomp", layers.seccomp) ||
      !flag("limits", layers.limits) || !flag("off", layers.switched_off)) {
    return std::nullopt;
  }
  return layers;
}

std::string describe(const SandboxLayers& layers) {
  if (layers.switched_off) {
    return "Documents are read without a sandbox: QUILLMARCH_SANDBOX=off is set.";
  }
  if (layers.complete()) return "Documents are read in a sandbox.";
  std::vector<std::string> missing;
  if (!layers.no_new_privs) missing.emplace_back("privilege lock");
  if (layers.landlock == 0) missing.emplace_back("file-system confinement (Landlock)");
  if (!layers.seccomp) missing.emplace_back("system-call filter (seccomp)");
  if (!layers.limits) missing.emplace_back("memory cap");
  std::string text = "Documents are read in a partial sandbox: the system offers no ";
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (i > 0) text += i + 1 == missing.size() ? " and no " : ", no ";
    text += missing[i];
  }
  return text + ".";
}

SandboxLayers enter_sandbox(const SandboxPlan& plan) {
  SandboxLayers layers;
  // Without it the filter and Landlock cannot be entered unprivileged, and
  // a program that gained rights on exec would keep them.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0) {
    layers.no_new_privs = true;
  } else {
    warn("privilege lock", os_error_text(errno));
  }
  if (auto limited = enter_limits(plan.memory_cap); limited) {
    layers.limits = true;
  } else {
    warn("resource limits", limited.error());
  }
  if (layers.no_new_privs) {
    if (auto abi = enter_landlock(plan.read_only, plan.read_write); abi) {
      layers.landlock = *abi;
    } else {
      warn("Landlock", abi.error());
    }
    if (auto filtered = enter_seccomp(); filtered) {
      layers.seccomp = true;
    } else {
      warn("system-call filter", filtered.error());
    }
  }
  return layers;
}

std::uint64_t memory_cap_from(std::optional<std::string_view> text) {
  if (!text) return kDefaultMemoryCap;
  auto bytes = scaled(*text);
  if (!bytes || *bytes < kMinMemoryCap) return kDefaultMemoryCap;
  return *bytes;
}

bool sandbox_switched_off() {
  const char* value = std::getenv("QUILLMARCH_SANDBOX");
  return value != nullptr && std::string_view(value) == "off";
}

SandboxPlan engine_sandbox_plan(const fs::path& scratch) {
  SandboxPlan plan;
  for (const char* folder : kFontFolders) plan.read_only.emplace_back(folder);
  plan.read_only.push_back(ocr::model_folder());
  if (auto exe = platform::executable_folder()) {
    plan.read_only.push_back((*exe / ".." / "lib" / "quillmarch").lexically_normal());
  }
  // The cache must exist for a rule to hold it.
  fs::path cache = ocr::default_cache_folder();
  std::error_code ignored;
  fs::create_directories(cache, ignored);
  // Readings hold the documents' text, for the user's eyes only; the
  // filter refuses the change of permissions later.
  fs::permissions(cache, fs::perms::owner_all, ignored);
  plan.read_write.push_back(cache.parent_path());
  if (!scratch.empty()) plan.read_write.push_back(scratch);
  const char* cap = std::getenv("QUILLMARCH_ENGINE_MEMORY");
  plan.memory_cap = memory_cap_from(cap ? std::optional<std::string_view>(cap) : std::nullopt);
  return plan;
}

}  // namespace qm::engine
