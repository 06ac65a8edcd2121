#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "produce/job.h"
#include "util/result.h"

// The reference list a court filing may file under seal: each redacted
// value with the reference that stands for it. It holds the full values,
// so it lives in a folder of its own beside the production folder, never
// inside it.
namespace qm::produce {

inline constexpr std::string_view kSealedFolderSuffix = " \u2013 sealed";
inline constexpr std::string_view kReferenceListTitle = "Reference list";
inline constexpr const char* kReferenceListHeader =
    "Reference,Bates Number,Page,Kind,Full Value,Kept Visible\n";

// "{production folder} – sealed", beside the production folder.
std::filesystem::path sealed_folder_for(const std::filesystem::path& production_folder);

// Creates the sealed folder of a production that was just created; one that
// already exists is refused, so no earlier list is ever mixed in. The error
// names the folder and the system's reason.
Result<std::filesystem::path> create_sealed_folder(const std::filesystem::path& production_folder);

// The list's text: one row per redaction that carries its value, in
// production order, with the Bates label and one-based page of its page.
// Every occurrence of the same value of a kind shares one reference
// ("REF-001"), numbered in order of first appearance. `pages` gives each
// document's page count; redactions past the last page are left out, as
// they are from the redaction log.
std::string reference_list(const Job& job, std::span<const int> pages);

}  // namespace qm::produce
