#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qm::detect::names {

// The kind of hit for a person's name, and the confidence at and above
// which a find counts as a name for sure: the page switches such hits on,
// and only they make the name's words known for the rest of the document.
inline constexpr std::string_view kNameKind = "name";
inline constexpr float kSureName = 0.75f;
// Below this a find is not reported at all: the page would only list it
// switched off, and there are many such near-names in any long text.
inline constexpr float kLeastName = 0.5f;
// The confidence of a bare given name or surname whose full name was found
// with good evidence elsewhere in the document.
inline constexpr float kEchoedName = 0.8f;
// The confidence of a full name found elsewhere in the set of documents.
inline constexpr float kKnownName = 0.8f;

struct NameFind {
  std::size_t start = 0;
  std::size_t end = 0;
  float confidence = 0;
  std::vector<std::string> words;  // the name's words, folded, without initials and suffixes
  // The words that make the same word elsewhere a name: a place's or a
  // brand's name beside a person's ("Pacific Okafor") is not one, unless
  // a cue said the words are a person's.
  std::vector<std::string> spreading;
};

// A capitalised word no find covers, which becomes a name when the same
// word is part of a sure name elsewhere in the document.
struct NameEcho {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string folded;
};

struct PageNames {
  std::vector<NameFind> finds;  // in text order
  std::vector<NameEcho> echoes;
};

// Full names known from other documents, as the words of each, folded.
using KnownNames = std::set<std::vector<std::string>>;

// The words of full names given as text, for find_person_names.
KnownNames known_names(const std::vector<std::string>& full_names);

// The names of people in one page's text, from the word lists, the shape
// of the words and the cues around them.
PageNames find_person_names(std::string_view text, const KnownNames& known = {});

}  // namespace qm::detect::names
