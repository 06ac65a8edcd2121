#pragma once

#include <qpdf/Pipeline.hh>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace qm::scrub {

// A pipeline end that looks for byte strings in what flows through it,
// across chunk boundaries, keeping only the last few bytes: a stream is
// searched without ever holding its decoded data.
class NeedleSearch : public Pipeline {
 public:
  // `needles` must be non-empty strings that outlive the search.
  explicit NeedleSearch(std::span<const std::string> needles);

  void write(unsigned char const* data, size_t length) override;
  void finish() override {}

  // found()[i] tells whether needles[i] occurred.
  const std::vector<bool>& found() const { return found_; }

 private:
  std::span<const std::string> needles_;
  std::vector<bool> found_;
  std::size_t overlap_ = 0;  // the longest needle's length less one
  std::string window_;
};

}  // namespace qm::scrub
