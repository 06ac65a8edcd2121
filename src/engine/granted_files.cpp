/*
 * Answers an operation's file requests without opening any path itself. from_request() checks the
 * request's file list and takes the descriptors that came with it; opens are then looked up in
 * that list by path and use. Staging, placing, discarding and making folders are sent to the app
 * as small JSON asks through ask_, and the replies become descriptors, paths or error numbers. A
 * reply that cannot be understood turns into a failure, mostly EIO.
 */
#include "engine/granted_files.h"

#include <fcntl.h>

#include <cerrno>

#include "produce/production_json.h"
#include "util/os_error.h"
#include "util/path_name.h"
#include "util/unicode.h"

namespace qm::engine {
namespace {

// An errno the app's reply may carry: small and positive.
int errno_from(const Json& reply) {
  // A reply with a missing, non-integer or out-of-range number, such as 5000, counts as EIO, so it
  // cannot pass for success. 0 is let through.
  auto found = reply.find("errno");
  if (found == reply.end()) return EIO;
  auto number = json_integer<int>(*found);
  if (!number || *number < 0 || *number > 4095) return EIO;
  return *number;
}

}  // namespace

std::string not_given_message(const std::string& path) {
  return valid_utf8(final_component(path)) +
         ": the app did not pass this file to the PDF engine, which opens no file by its path.";
}

Result<GrantedFiles> GrantedFiles::from_request(const Json& header, FrameReader& reader, Ask ask) {
  std::vector<Entry> entries;
  std::size_t carried = 0;
  auto files = header.find("files");
  if (files != header.end()) {
    if (!files->is_array()) return fail("the request's `files` is not a list");
    for (const Json& file : *files) {
      if (!file.is_object()) return fail("the request's `files` holds something other than a file");
      auto path = file.find("path");
      auto use = file.find("use");
      if (path == file.end() || use == file.end() || !use->is_string()) {
        return fail("a file of the request names no path or use");
      }
      auto exact = produce::path_from_json(*path);
      if (!exact) return fail("a file of the request: " + exact.error());
      Entry entry;
      // Kept as the exact native string, since given() compares it character by character: another
      // spelling of the same file is not found.
      entry.path = exact->native();
      const auto& use_name = use->get_ref<const std::string&>();
      if (use_name != "read" && use_name != "write") {
        return fail("a file of the request has no known use `" + use_name + "`");
      }
      entry.write = use_name == "write";
      if (auto error = file.find("error"); error != file.end()) {
        if (!error->is_string()) return fail("a file of the request has an error that is no text");
        entry.error = error->get<std::string>();
      } else {
        // A file listed with an `error` brings no descriptor: three files, one of them with an
        // error, make 2 to take.
        ++carried;
      }
      entries.push_back(std::move(entry));
    }
  }
  auto descriptors = reader.take_descriptors(carried);
  if (!descriptors) return fail("The request was refused: " + descriptors.error() + ".");
  // Each request brings its own; one that brought more than it lists
  // would hand them to the next.
  if (reader.holds_descriptors()) {
    reader.drop_descriptors();
    return fail("The request was refused: it carries descriptors for files it does not list.");
  }
  std::size_t next = 0;
  for (Entry& entry : entries) {
    if (entry.error.empty()) entry.fd = std::move((*descriptors)[next++]);
  }
  return GrantedFiles(std::move(entries), std::move(ask));
}

// Path and use must both match, so a file listed for reading is not found for writing; a path
// needed for both has to be listed twice. The first match decides.
Result<UniqueFd> GrantedFiles::given(const std::string& path, bool write) {
  for (const Entry& entry : entries_) {
    if (entry.path != path || entry.write != write) continue;
    if (!entry.error.empty()) return fail(entry.error);
    // A copy for the caller to close; the request keeps its own until it ends.
    UniqueFd copy(::fcntl(entry.fd.get(), F_DUPFD_CLOEXEC, 0));
    if (!copy) return fail(valid_utf8(final_component(path)) + ": " + os_error_text(errno));
    return copy;
  }
  return fail(not_given_message(path));
}

Result<UniqueFd> GrantedFiles::open_to_read(const std::string& path) {
  return given(path, false);
}

Result<UniqueFd> GrantedFiles::open_to_write(const std::string& path) {
  return given(path, true);
}

// Needs both a path and a descriptor in the reply; either one alone is an EIO. An `error` in the
// reply is looked at first and wins over both.
Result<FileGate::Staged> GrantedFiles::stage(const std::filesystem::path& folder) {
  auto reply = ask_({{"do", "stage"}, {"folder", produce::path_to_json(folder)}});
  if (!reply) return fail(reply.error());
  if (auto error = reply->value.find("error"); error != reply->value.end()) {
    return fail(error->is_string() ? error->get<std::string>() : os_error_text(EIO));
  }
  auto path = reply->value.find("path");
  if (path == reply->value.end() || !reply->descriptor) return fail(os_error_text(EIO));
  auto exact = produce::path_from_json(*path);
  if (!exact) return fail(exact.error());
  return Staged{std::move(*reply->descriptor), std::move(*exact)};
}

int GrantedFiles::ask_for_errno(const Json& ask) {
  // An ask that fails altogether is also reported as EIO, because callers take only a number; its
  // own message is dropped here.
  auto reply = ask_(ask);
  if (!reply) return EIO;
  return errno_from(reply->value);
}

int GrantedFiles::place(const std::filesystem::path& staged, const std::filesystem::path& path,
                        Naming naming) {
  // Only Naming::Replace sends true; any other naming tells the app not to replace.
  return ask_for_errno({{"do", "place"},
                        {"staged", produce::path_to_json(staged)},
                        {"path", produce::path_to_json(path)},
                        {"replace", naming == Naming::Replace}});
}

void GrantedFiles::discard(const std::filesystem::path& staged) {
  // The number is ignored: discard() returns nothing, so a staged file that could not be removed
  // goes unreported.
  ask_for_errno({{"do", "discard"}, {"staged", produce::path_to_json(staged)}});
}

int GrantedFiles::make_folder(const std::filesystem::path& path) {
  return ask_for_errno({{"do", "make_folder"}, {"path", produce::path_to_json(path)}});
}

}  // namespace qm::engine
