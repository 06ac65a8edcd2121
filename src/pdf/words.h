#pragma once

#include <string>
#include <vector>

#include "pdf/page_text.h"
#include "util/json.h"

namespace qm::pdf {

struct Word {
  std::string text;
  Rect rect;
};

// Cuts the text into maximal runs of non-white-space characters; a word
// none of whose characters has a box is left out.
std::vector<Word> split_words(const PageText& text);

Json to_json(const Word& word);

}  // namespace qm::pdf
