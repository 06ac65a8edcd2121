/*
 * Opens or creates the files of one request and answers the engine's asks while it runs. open_for
 * picks the files and folders by op; add_read and add_write put each file in the listing and keep
 * its descriptor. answer then allows an ask only within folders_, which make_folder can extend,
 * and only for temporaries recorded in staged_. Whatever is still in staged_ or written_ when the
 * object dies is deleted, so a successful request must call keep_written first.
 */
#include "engine/request_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>

#include "pdf/sample_document.h"
#include "pdf/source_file.h"
#include "produce/production_json.h"
#include "produce/production_steps.h"
#include "util/file_write.h"
#include "util/os_error.h"
#include "util/path_name.h"
#include "util/unicode.h"

namespace qm::engine {
namespace {

namespace fs = std::filesystem;

constexpr int kTemporaryNameTries = 100;

// The pointer leads into value itself, so it holds only while that JSON lives unchanged. Null
// covers both a missing key and a value that is not an object, which lets lookups be chained.
const Json* find(const Json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

// A path member as the op will read it; nothing when it is missing or
// malformed, which the op itself then reports.
std::optional<fs::path> path_member(const Json& value, std::string_view key) {
  const Json* member = find(value, key);
  if (member == nullptr) return std::nullopt;
  auto path = produce::path_from_json(*member);
  if (!path) return std::nullopt;
  return std::move(*path);
}

std::optional<std::string> string_member(const Json& value, std::string_view key) {
  const Json* member = find(value, key);
  if (member == nullptr || !member->is_string()) return std::nullopt;
  return member->get<std::string>();
}

// The paths of the documents of a job's JSON.
std::vector<std::string> job_documents(const Json& args) {
  std::vector<std::string> paths;
  const Json* job = find(args, "job");
  const Json* docs = job ? find(*job, "docs") : nullptr;
  if (docs == nullptr || !docs->is_array()) return paths;
  for (const Json& doc : *docs) {
    if (auto path = string_member(doc, "path")) paths.push_back(std::move(*path));
  }
  return paths;
}

// A name for a file of its own: no folder part, nothing that leaves it.
bool plain_name(const fs::path& name) {
  std::string text = name.string();
  return !text.empty() && text != "." && text != ".." && text.find('/') == std::string::npos;
}

// An errno of 0 tells the engine that the ask succeeded.
Json errno_reply(int error) {
  return Json{{"errno", error}};
}

}  // namespace

// Missing or malformed arguments just leave their files out of the listing, and the op reports
// them itself. An op with no branch here gets an empty listing and no folders, so its asks are
// refused.
RequestFiles RequestFiles::open_for(const EngineRequest& request) {
  RequestFiles files;
  const Json& args = request.args;
  const std::string& op = request.op;
  if (op == "doc_info" || op == "doc_shape" || op == "page_image" || op == "page_words" ||
      op == "scan" || op == "stamp_cover") {
    if (auto path = string_member(args, "path")) files.add_read(*path);
  } else if (op == produce::kPlanStep || op == produce::kRepeatsStep) {
    for (const std::string& path : job_documents(args)) files.add_read(path);
  } else if (op == produce::kPagesStep) {
    for (const std::string& path : job_documents(args)) files.add_read(path);
    const Json* batch = find(args, "batch");
    if (batch != nullptr) {
      auto scratch = path_member(*batch, "scratch");
      auto output = path_member(*batch, "output");
      // If the scratch file cannot be created, the error names the output when there is one, since
      // that is the file the user knows.
      if (scratch) files.add_write(*scratch, output ? output->string() : scratch->string());
    }
  } else if (op == produce::kDocumentStep) {
    for (const std::string& path : job_documents(args)) files.add_read(path);
    if (const Json* document = find(args, "document")) {
      if (const Json* parts = find(*document, "parts"); parts && parts->is_array()) {
        for (const Json& part : *parts) {
          if (auto path = produce::path_from_json(part)) files.add_read(path->native());
        }
      }
      if (auto folder = path_member(*document, "folder")) {
        files.folders_.push_back(folder->lexically_normal());
      }
    }
  } else if (op == produce::kVerifyStep) {
    if (const Json* file = find(args, "file")) {
      if (auto path = path_member(*file, "path")) files.add_read(path->string());
    }
  } else if (op == produce::kLoadFilesStep) {
    if (auto folder = path_member(args, "folder")) {
      const Json* report = find(args, "report");
      const Json* produced = report ? find(*report, "files") : nullptr;
      if (produced != nullptr && produced->is_array()) {
        for (const Json& file : *produced) {
          if (auto output = string_member(file, "output")) {
            files.add_read((*folder / final_component(*output)).string());
          }
        }
      }
      files.folders_.push_back(folder->lexically_normal());
    }
  } else if (op == "sample_pdf") {
    // Set for this op alone; while it is empty, answer refuses every place that asks to replace.
    files.replaceable_ = pdf::sample_document_path().lexically_normal();
    files.folders_.push_back(files.replaceable_.parent_path());
  }
  return files;
}

// staged_ and written_ are exchanged for empty ones, not just moved from: the destructor of the
// old object unlinks what they hold, and must find nothing there.
RequestFiles::RequestFiles(RequestFiles&& other) noexcept
    : listing_(std::move(other.listing_)),
      descriptors_(std::move(other.descriptors_)),
      folders_(std::move(other.folders_)),
      replaceable_(std::move(other.replaceable_)),
      read_(std::move(other.read_)),
      staged_(std::exchange(other.staged_, {})),
      written_(std::exchange(other.written_, {})) {}

// Temporaries that were placed or discarded have already left staged_, so only unfinished ones go
// here.
RequestFiles::~RequestFiles() {
  for (const fs::path& staged : staged_) ::unlink(staged.c_str());
  for (const fs::path& written : written_) ::unlink(written.c_str());
}

void RequestFiles::add_read(const std::string& path) {
  // A file named twice (a job listing one document twice) travels once.
  if (!read_.insert(path).second) return;
  Json entry = {{"path", produce::path_to_json(path)}, {"use", "read"}};
  auto file = pdf::open_source_file(path);
  if (file) {
    // Only an opened file adds a descriptor, while every file adds a listing entry. The receiver
    // must skip entries with "error" when pairing them: of three files whose second fails, the two
    // descriptors belong to the first and third.
    descriptors_.emplace_back(file->release());
  } else {
    entry["error"] = file.error();
  }
  listing_.push_back(std::move(entry));
}

void RequestFiles::add_write(const fs::path& path, const std::string& failure_name) {
  Json entry = {{"path", produce::path_to_json(path)}, {"use", "write"}};
  // O_EXCL makes this fail if the name is taken, even by a symbolic link. A file therefore enters
  // written_ only if it was created here, and the destructor cannot delete one that existed
  // before.
  UniqueFd file(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (file) {
    descriptors_.push_back(std::move(file));
    written_.push_back(path);
  } else {
    entry["error"] = "Cannot write " + valid_utf8(failure_name) + ": " + os_error_text(errno);
  }
  listing_.push_back(std::move(entry));
}

// The numbers are borrowed: descriptors_ still owns them, so they may be used only while this
// object lives.
std::vector<int> RequestFiles::descriptors() const {
  std::vector<int> fds;
  for (const UniqueFd& fd : descriptors_) fds.push_back(fd.get());
  return fds;
}

// Matches whole folders, not what lies below them: with /out allowed, /out/sub is refused until
// make_folder has added it.
bool RequestFiles::writes_to(const fs::path& folder) const {
  fs::path normal = folder.lexically_normal();
  for (const fs::path& allowed : folders_) {
    if (allowed == normal) return true;
  }
  return false;
}

// A stage ask that fails is answered with "error" text; the other asks are answered with an
// "errno" number.
RequestFiles::Reply RequestFiles::answer(const Json& ask) {
  auto what = string_member(ask, "do");
  if (!what) return {errno_reply(EPERM), {}};

  if (*what == "stage") {
    auto folder = path_member(ask, "folder");
    if (!folder || !writes_to(*folder)) return {Json{{"error", os_error_text(EPERM)}}, {}};
    std::random_device random;
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
      fs::path name =
          folder->lexically_normal() / (std::string(kStagedFilePrefix) + std::to_string(random()));
      // Made like any new file (0666 less the umask), as StagedFile makes them.
      UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
      if (fd) {
        // Recorded before the reply goes out, so the file is removed at the end even if the engine
        // never mentions it again.
        staged_.insert(name);
        return {Json{{"path", produce::path_to_json(name)}}, std::move(fd)};
      }
      // Only a taken name is worth another try; other errors, such as a full disk, would come back
      // each time.
      if (errno != EEXIST) return {Json{{"error", os_error_text(errno)}}, {}};
    }
    return {Json{{"error", os_error_text(EEXIST)}}, {}};
  }

  if (*what == "place" || *what == "discard") {
    auto staged = path_member(ask, "staged");
    // Only a path that an earlier stage ask handed out, and that is not yet placed or discarded,
    // can be named here.
    if (!staged || staged_.count(staged->lexically_normal()) == 0) return {errno_reply(EPERM), {}};
    fs::path from = staged->lexically_normal();
    if (*what == "discard") {
      // Forgotten before the unlink, so a failed discard is reported once and not tried again by
      // the destructor.
      staged_.erase(from);
      return {errno_reply(::unlink(from.c_str()) == 0 ? 0 : errno), {}};
    }
    auto path = path_member(ask, "path");
    const Json* replace = find(ask, "replace");
    bool replacing = replace != nullptr && replace->is_boolean() && replace->get<bool>();
    // The target must lie in the temporary's own folder: a file staged in /out may become
    // /out/a.pdf but not /out/sub/a.pdf. Replacing needs, besides, that the target is exactly
    // replaceable_.
    if (!path || path->lexically_normal().parent_path() != from.parent_path() ||
        !plain_name(path->filename()) ||
        (replacing && (replaceable_.empty() || path->lexically_normal() != replaceable_))) {
      return {errno_reply(EPERM), {}};
    }
    fs::path to = path->lexically_normal();
    int error = replacing ? (::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno)
                          : rename_without_replacing(from, to);
    // After a failure the temporary stays in staged_, so the engine can place it again under
    // another name, or the destructor removes it.
    if (error == 0) {
      staged_.erase(from);
      sync_folder(to.parent_path());
    }
    return {errno_reply(error), {}};
  }

  if (*what == "make_folder") {
    auto path = path_member(ask, "path");
    if (!path || !writes_to(path->lexically_normal().parent_path()) ||
        !plain_name(path->lexically_normal().filename())) {
      return {errno_reply(EPERM), {}};
    }
    fs::path folder = path->lexically_normal();
    int error = ::mkdir(folder.c_str(), 0777) == 0 ? 0 : errno;
    struct stat info {};
    // A folder that already exists counts as made. lstat does not follow links, so a symbolic link
    // to a folder still answers EEXIST.
    if (error == EEXIST && ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) error = 0;
    // From now on the engine may stage files in it and make folders below it: with /out allowed,
    // /out/A must be made before /out/A/B.
    if (error == 0) folders_.push_back(folder);
    return {errno_reply(error), {}};
  }
  return {errno_reply(EPERM), {}};
}

}  // namespace qm::engine
