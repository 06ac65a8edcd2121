#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine_request.h"
#include "util/json.h"
#include "util/unique_fd.h"

namespace qm::engine {

// The app's side of the files a request carries (protocol.h). The app opens
// every file the op reads and creates every file it fills, before the
// request goes out, and answers the engine's asks while it works, within
// the folders the op writes to:
//
//   doc_info, doc_shape, page_image, page_words, scan, stamp_cover
//                     read `path`
//   produce_plan, find_repeats
//                     read each document of `job`
//   produce_pages     read the job's document; write `batch.scratch`
//                     (created here, empty, readable by the user alone)
//   produce_document  read each of `document.parts` and the job's document;
//                     asks in `document.folder`
//   verify_part       read `file.path`
//   write_load_files  read each produced file of `report` in `folder`;
//                     asks in `folder` and the folders it makes there
//   sample_pdf        asks in the temporary folder, the one ask that may
//                     replace a file (the sample of an earlier run)
//
// The asks: {"do":"stage","folder":F} → {"path":P} and P's descriptor, a
// new empty temporary file in F; {"do":"place","staged":P,"path":Q,
// "replace":b} → {"errno":n}, P named Q in the same folder (never
// replacing a file unless the op may); {"do":"discard","staged":P} →
// {"errno":n}; {"do":"make_folder","path":Q} → {"errno":n}, a folder made
// in one the op writes to. Any other ask, or one outside those folders, is
// answered EPERM. A temporary the op staged and never named is removed when
// the request ends.
class RequestFiles {
 public:
  static RequestFiles open_for(const EngineRequest& request);

  // The files made for the request go with their one owner.
  RequestFiles(RequestFiles&& other) noexcept;
  RequestFiles& operator=(RequestFiles&&) = delete;
  RequestFiles(const RequestFiles&) = delete;
  RequestFiles& operator=(const RequestFiles&) = delete;
  ~RequestFiles();

  // The request header's "files" and the descriptors that go with it.
  const Json& listing() const { return listing_; }
  std::vector<int> descriptors() const;

  struct Reply {
    Json value;
    UniqueFd descriptor;  // none for most replies
  };
  Reply answer(const Json& ask);

  // The request succeeded: the files made for it to fill stay. Otherwise
  // they go with this object, as a failed request leaves nothing behind.
  void keep_written() { written_.clear(); }

 private:
  RequestFiles() = default;
  void add_read(const std::string& path);
  void add_write(const std::filesystem::path& path, const std::string& failure_name);
  bool writes_to(const std::filesystem::path& folder) const;

  Json listing_ = Json::array();
  std::vector<UniqueFd> descriptors_;
  std::vector<std::filesystem::path> folders_;  // where asks may write, lexically normal
  std::filesystem::path replaceable_;           // the one file the op may replace, if any
  std::set<std::string> read_;                  // the paths of the files to read
  std::set<std::filesystem::path> staged_;      // made and not yet named
  std::vector<std::filesystem::path> written_;  // made empty for the op to fill
};

}  // namespace qm::engine
