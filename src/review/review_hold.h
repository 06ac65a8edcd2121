#pragma once

#include <filesystem>

// Which running copy of the program keeps the review in the default file.
// The first copy to look for that review holds an exclusive lock on
// "<default file>.in-use" for the rest of its run; a copy started beside it
// (without a session bus, or for automation) finds the lock taken, and
// starts a review of its own instead of taking over one the other window is
// still changing.
namespace qm::review {

class ReviewHold {
 public:
  ReviewHold() = default;
  ReviewHold(const ReviewHold&) = delete;
  ReviewHold& operator=(const ReviewHold&) = delete;
  ~ReviewHold();

  // Whether this copy keeps the default file's review: true once it holds
  // the lock, which it takes on the first call; false while another copy
  // holds it. When the lock cannot be made at all (a read-only folder),
  // nothing stands in the way and the answer is true.
  bool keeps(const std::filesystem::path& default_file);

 private:
  int fd_ = -1;
};

}  // namespace qm::review
