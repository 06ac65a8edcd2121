// Saves reviews from a process of its own, as a second running copy of the
// program would, so that a test can kill it mid-write:
//   review_save_loop REVIEW_FILE DOCUMENTS   saves, over and over until killed,
//       two versions of a review of DOCUMENTS documents in turn, one with
//       every mark switched on, the other with every mark switched off
#include <iostream>
#include <string>
#include <tuple>

#include "review/review_file.h"
#include "review/saved_time.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: review_save_loop REVIEW_FILE DOCUMENTS\n";
    return 2;
  }
  const std::filesystem::path file = argv[1];
  qm::review::Review review;
  for (int i = 0; i < std::stoi(argv[2]); ++i) {
    qm::review::Document document;
    document.path = "/matters/source " + std::to_string(i) + ".pdf";
    document.sha256 = std::string(64, 'a');
    document.pages.assign(20, {612, 792});
    for (std::uint16_t page = 0; page < 20; ++page) {
      document.marks.push_back({page, {{0.1f, 0.2f, 0.3f, 0.05f}}, "PII"});
    }
    review.documents.push_back(std::move(document));
  }
  // Both versions are made first, so that nearly all the time goes to writing.
  std::string versions[2];
  for (std::string& text : versions) {
    for (auto& document : review.documents) {
      for (auto& mark : document.marks) mark.on = !mark.on;
    }
    text = qm::review::review_file_text(
        review, file, qm::review::saved_time_text(std::chrono::system_clock::now()));
  }
  std::cout << "ready" << std::endl;
  for (std::size_t round = 0;; ++round) {
    std::ignore =
        qm::review::write_review_file(file, versions[round % 2], qm::review::FileRole::Default);
  }
}
