#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/frame_io.h"
#include "util/file_gate.h"
#include "util/json.h"
#include "util/result.h"
#include "util/unique_fd.h"

namespace qm::engine {

// The engine's side of the files a request carries (protocol.h): the
// descriptors the app handed over, found by the paths the op opens, and
// the app's help, asked for over the socket, with the files the op makes.
class GrantedFiles final : public FileGate {
 public:
  // Sends an ask and waits for the app's reply and the descriptor it
  // passes with it, if any.
  struct Reply {
    Json value;
    std::optional<UniqueFd> descriptor;
  };
  using Ask = std::function<Result<Reply>(const Json& ask)>;

  // The files a request header lists, with their descriptors taken from
  // `reader`; an error when the list is malformed or the descriptors are
  // missing.
  static Result<GrantedFiles> from_request(const Json& header, FrameReader& reader, Ask ask);

  Result<UniqueFd> open_to_read(const std::string& path) override;
  Result<UniqueFd> open_to_write(const std::string& path) override;
  Result<Staged> stage(const std::filesystem::path& folder) override;
  int place(const std::filesystem::path& staged, const std::filesystem::path& path,
            Naming naming) override;
  void discard(const std::filesystem::path& staged) override;
  int make_folder(const std::filesystem::path& path) override;

 private:
  struct Entry {
    std::string path;
    bool write = false;
    UniqueFd fd;
    std::string error;  // the app's reason it could not open the file
  };
  GrantedFiles(std::vector<Entry> entries, Ask ask)
      : entries_(std::move(entries)), ask_(std::move(ask)) {}

  Result<UniqueFd> given(const std::string& path, bool write);
  // An ask whose reply is an error number.
  int ask_for_errno(const Json& ask);

  std::vector<Entry> entries_;
  Ask ask_;
};

// "{file}: the app did not pass this file to the PDF engine, which opens
// no file by its path."
std::string not_given_message(const std::string& path);

}  // namespace qm::engine
