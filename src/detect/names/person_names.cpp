#include "detect/names/person_names.h"

#include <algorithm>
#include <optional>

#include "detect/names/name_tokens.h"

namespace qm::detect::names {
namespace {

// What each kind of evidence adds to a find's confidence. A full name of
// two words from the name list stands on its own (0.3 + 0.3 + 0.3); a
// single word needs a cue beside it, and the strongest cue, a title, makes
// any capitalised word after it a name.
constexpr float kSeveralWords = 0.3f;
constexpr float kWithInitial = 0.15f;  // "J. Rutledge", "John A. Doe"
constexpr float kWithSuffix = 0.15f;
constexpr float kMostFromWords = 0.6f;
constexpr float kAfterTitle = 0.7f;
constexpr float kAfterSignatureMark = 0.6f;  // "/s/"
constexpr float kAfterGreeting = 0.55f;
constexpr float kAfterSignOff = 0.5f;
constexpr float kAfterLabel = 0.45f;
constexpr float kBesideRole = 0.5f;
constexpr float kInCaption = 0.5f;  // beside "v."
constexpr float kBeforeSpeech = 0.2f;
constexpr float kOnALineAlone = 0.1f;
constexpr float kInitialsOnly = 0.8f;  // "the minor J.D."
constexpr float kLoneName = 0.5f;      // a listed word that no dictionary has, alone
constexpr float kListedNames = 0.75f;  // several such words in a list
constexpr float kMost = 0.99f;

// How much a word's presence in the lists says it is part of a name.
float word_evidence(const NameToken& token) {
  if (token.cue == Cue::Abbreviated) return 0.3f;
  const WordFacts& f = token.facts;
  if (f.listed_name()) {
    if (!f.common_word()) return 0.3f;       // Garcia, Jennifer
    return f.proper_noun() ? 0.25f : 0.08f;  // Smith, John; then listed common words
  }
  if (f.proper_noun()) return f.common_word() ? 0.05f : 0.15f;
  return f.common_word() ? 0.0f : 0.15f;  // a word neither list knows: a rare surname?
}

bool name_word(const NameToken& token) {
  if (!token.capitalised || token.letters < 2) return false;
  if (token.cue != Cue::None && token.cue != Cue::Abbreviated) return false;
  // Short capitals are acronyms (FBI, LLC) unless the name list knows them (LEE).
  if (token.all_caps && token.letters <= 3 && !token.facts.listed_name()) return false;
  return word_evidence(token) > 0;
}

bool particle(const NameToken& token) {
  return token.cue == Cue::Particle && token.letters <= 4;
}

bool spaces_only(std::string_view gap) {
  if (gap.empty()) return false;
  return gap.find_first_not_of(" \t") == std::string_view::npos && gap.size() <= 3;
}

bool has_line_break(std::string_view gap) {
  return gap.find_first_of("\r\n") != gap.npos;
}

std::string_view trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == text.npos) return {};
  std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Suffixes written after a name, with or without a comma before them.
constexpr std::string_view kSuffixes[] = {
    "Jr.",  "JR.", "Jr",   "JR", "Sr.",   "SR.", "Sr",     "SR",  "III",  "II",   "IV",  "Esq.",
    "ESQ.", "Esq", "M.D.", "MD", "Ph.D.", "PhD", "D.D.S.", "CPA", "R.N.", "J.D.", "jun."};

class PageReader {
 public:
  PageReader(std::string_view text, const KnownNames& known)
      : text_(text), known_(known), tokens_(name_tokens(text)) {}

  PageNames read() {
    std::size_t i = 0;
    while (i < tokens_.size()) {
      const NameToken& token = tokens_[i];
      if (!name_word(token) && !token.initial()) {
        ++i;
        continue;
      }
      std::size_t last = run_end(i);
      judge_run(i, last);
      i = last + 1;
    }
    return std::move(found_);
  }

 private:
  std::string_view between(std::size_t from, std::size_t to) const {
    if (to <= from) return {};
    return text_.substr(from, to - from);
  }

  // Whether tokens k-1 and k are written as parts of one name.
  bool joined(std::size_t k) const {
    const NameToken& before = tokens_[k - 1];
    if (before.possessive) return false;
    bool shortened = before.initial() || before.cue == Cue::Abbreviated;
    if (before.full_stop && !shortened) return false;
    std::string_view gap = between(before.after, tokens_[k].start);
    if (gap.empty()) return before.initial() && tokens_[k].initial();  // "J.D."
    // Old hands shortened given names with a colon too: "Geo: Read".
    if (before.cue == Cue::Abbreviated && gap.starts_with(':')) return spaces_only(gap.substr(1));
    return spaces_only(gap);
  }

  // The last token of the run of name words, initials and particles from i.
  std::size_t run_end(std::size_t i) const {
    std::size_t last = i;
    for (std::size_t k = i + 1; k < tokens_.size() && joined(k); ++k) {
      const NameToken& t = tokens_[k];
      if (name_word(t) || t.initial()) {
        last = k;
      } else if (!particle(t)) {
        break;
      }
    }
    return last;
  }

  bool sentence_start(std::size_t index) const {
    std::size_t at = tokens_[index].start;
    while (at > 0) {
      char c = text_[at - 1];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '(') {
        --at;
        continue;
      }
      if (c != '.' && c != '!' && c != '?') return false;
      // The full stop of a title or an initial does not end a sentence.
      if (index == 0) return true;
      const NameToken& before = tokens_[index - 1];
      return !(before.cue == Cue::Title || before.initial() || before.cue == Cue::Abbreviated);
    }
    return true;
  }

  float cue_before(std::size_t first) const {
    std::size_t start = tokens_[first].start;
    std::string_view before_text = trimmed(text_.substr(0, start));
    if (before_text.ends_with("/s/")) return kAfterSignatureMark;
    if (first == 0) return 0;
    const NameToken& before = tokens_[first - 1];
    std::string_view gap = between(before.after, start);
    bool comma = trimmed(gap) == "," && !has_line_break(gap);
    // "according to", and verbs that take a person: "told", "met", "hired".
    if (before.cue == Cue::Speech && !before.capitalised && spaces_only(gap)) return kBeforeSpeech;
    if (before.folded == "to" && first >= 2 && tokens_[first - 2].folded == "according") {
      return kBeforeSpeech;
    }
    switch (before.cue) {
      case Cue::Title:
        // "Mr. Hale"; "the mayor, Carolyn Strand"; "her brother Felipe".
        if (before.capitalised && spaces_only(gap)) return kAfterTitle;
        return spaces_only(gap) || comma ? kBesideRole : 0;
      case Cue::Greeting:
        return spaces_only(gap) ? kAfterGreeting : 0;
      case Cue::Label:
        return trimmed(gap) == ":" && !has_line_break(gap) ? kAfterLabel : 0;
      case Cue::Role:
        return spaces_only(gap) || trimmed(gap) == "," ? kBesideRole : 0;
      case Cue::SignOff:
        return trimmed(gap) == "," && has_line_break(gap) ? kAfterSignOff : 0;
      default:
        break;
    }
    if (before.folded == "submitted" && trimmed(gap) == "," && has_line_break(gap)) {
      return kAfterSignOff;
    }
    if ((before.folded == "v" && before.full_stop) || before.folded == "vs") {
      return spaces_only(gap) ? kInCaption : 0;
    }
    return 0;
  }

  // The first token at or after a byte offset.
  std::size_t token_at(std::size_t offset, std::size_t from) const {
    while (from < tokens_.size() && tokens_[from].start < offset) ++from;
    return from;
  }

  std::optional<std::size_t> suffix_end(std::size_t end) const {
    std::size_t at = end;
    if (at < text_.size() && text_[at] == ',') ++at;
    std::size_t spaces = at;
    while (at < text_.size() && text_[at] == ' ') ++at;
    if (at == spaces && at != end) return std::nullopt;  // "Smith,Jr" is not written
    for (std::string_view suffix : kSuffixes) {
      if (text_.substr(at, suffix.size()) != suffix) continue;
      std::size_t after = at + suffix.size();
      bool ends = after >= text_.size() || !std::isalnum(static_cast<unsigned char>(text_[after]));
      if (ends) return after;
    }
    return std::nullopt;
  }

  // Whether the capitalised words after the run, from token `next`, end
  // in a company's or an institution's word ("Delmont Freight Services,
  // LLC", "Greenway Title Company"), or a place's ("Lincoln Park").
  bool company_follows(std::size_t next) const {
    for (std::size_t k = next; k < tokens_.size() && k < next + 3; ++k) {
      const NameToken& t = tokens_[k];
      if (!t.capitalised) return false;
      if (t.cue == Cue::Organisation || t.cue == Cue::Place) return true;
      if (t.full_stop || t.possessive) return false;
      if (k + 1 < tokens_.size()) {
        std::string_view gap = between(t.after, tokens_[k + 1].start);
        if (!spaces_only(gap) && trimmed(gap) != ",") return false;
      }
    }
    return false;
  }

  // A capitalised word of the name list that is no English word. Words in
  // capitals are left out: alone, they are acronyms ("EIN") and headings
  // more often than names.
  bool lone_name(std::size_t k) const {
    const NameToken& t = tokens_[k];
    return name_word(t) && !t.all_caps && t.cue == Cue::None && t.facts.listed_name() &&
           !t.facts.common_word() && !t.possessive;
  }

  // Whether the word at k stands in a list beside another such word:
  // "Tess, Liam and Mae", "Nikolai and Vera".
  bool listed_neighbour(std::size_t k) const {
    auto joined_by_list = [&](std::size_t a, std::size_t b) {
      std::string_view gap = between(tokens_[a].after, tokens_[b].start);
      return trimmed(gap) == "," && !has_line_break(gap);
    };
    auto joined_by_word = [&](std::size_t a, std::size_t b) {
      const NameToken& word = tokens_[a + 1];
      bool conjunction = word.folded == "and" || word.folded == "or";
      return b == a + 2 && conjunction && !word.capitalised &&
             spaces_only(between(tokens_[a].after, word.start)) &&
             spaces_only(between(word.after, tokens_[b].start));
    };
    for (std::size_t other : {k + 1, k + 2}) {
      if (other < tokens_.size() && lone_name(other) &&
          ((other == k + 1 && joined_by_list(k, other)) || joined_by_word(k, other))) {
        return true;
      }
    }
    for (std::size_t back : {std::size_t{1}, std::size_t{2}}) {
      if (k < back) break;
      std::size_t other = k - back;
      if (lone_name(other) &&
          ((back == 1 && joined_by_list(other, k)) || joined_by_word(other, k))) {
        return true;
      }
    }
    return false;
  }

  bool alone_on_line(std::size_t start, std::size_t end) const {
    std::size_t line_start = text_.find_last_of("\r\n", start == 0 ? 0 : start - 1);
    line_start = line_start == text_.npos || start == 0 ? 0 : line_start + 1;
    std::size_t line_end = text_.find_first_of("\r\n", end);
    if (line_end == text_.npos) line_end = text_.size();
    return trimmed(between(line_start, start)).empty() &&
           trimmed(between(end, line_end)).find_first_not_of(",;") == std::string_view::npos;
  }

  void echo_words(std::size_t first, std::size_t last) {
    for (std::size_t k = first; k <= last; ++k) {
      const NameToken& t = tokens_[k];
      if (!name_word(t) || t.cue == Cue::Abbreviated) continue;
      // A common word starting a sentence is that word more often than a name.
      if (t.facts.common_word() && sentence_start(k)) continue;
      found_.echoes.push_back({t.start, t.end, t.folded});
    }
  }

  void judge_run(std::size_t first, std::size_t last) {
    // "Lawyers Garcia and Reyes": at a sentence's start a common word that
    // is not also a proper noun is just that word, so it is not counted as
    // part of the name.
    const WordFacts& lead = tokens_[first].facts;
    if (first < last && lead.common_word() && !lead.proper_noun() && sentence_start(first) &&
        cue_before(first) == 0) {
      ++first;
    }
    bool has_word = false;
    for (std::size_t k = first; k <= last; ++k) has_word = has_word || name_word(tokens_[k]);
    while (last > first && (particle(tokens_[last]) || (has_word && tokens_[last].initial()))) {
      --last;
    }

    std::vector<std::string> words;
    float evidence = 0;
    bool with_initial = false;
    int initials = 0;
    for (std::size_t k = first; k <= last; ++k) {
      const NameToken& t = tokens_[k];
      if (t.initial()) {
        ++initials;
        with_initial = true;
      } else if (name_word(t)) {
        evidence += word_evidence(t);
        if (t.cue != Cue::Abbreviated) words.push_back(t.folded);
      }
    }
    const NameToken& head = tokens_[first];
    const NameToken& tail = tokens_[last];
    std::size_t start = head.start;
    bool initials_only = words.empty() && evidence == 0;
    std::size_t end = initials_only ? tail.after : tail.end;

    // Names of places, fonts and companies are written like people's.
    if (starts_place_name(head.folded)) return;
    std::string_view before_gap =
        first == 0 ? std::string_view{} : between(tokens_[first - 1].after, start);
    if (before_gap.find('&') != before_gap.npos) return;

    bool suffix = false;
    if (!initials_only && !tail.possessive) {
      if (auto after_suffix = suffix_end(end)) {
        end = *after_suffix;
        suffix = true;
      }
    }
    float after = 0;
    std::size_t next = token_at(end, last + 1);
    if (next < tokens_.size()) {
      const NameToken& t = tokens_[next];
      std::string_view gap = between(end, t.start);
      if (gap.find('&') != gap.npos && !has_line_break(gap)) return;
      bool close = spaces_only(gap) || (trimmed(gap) == "," && !has_line_break(gap));
      if (close && company_follows(next)) return;
      // ", a minor": the role may come with its article.
      std::size_t role = next;
      bool comma = trimmed(gap) == ",";
      if (comma && (t.folded == "a" || t.folded == "an" || t.folded == "the") &&
          next + 1 < tokens_.size() && spaces_only(between(t.after, tokens_[next + 1].start))) {
        role = next + 1;
      }
      if (close && tokens_[role].cue == Cue::Role) {
        after = kBesideRole;
      } else if ((t.folded == "v" && t.full_stop) || t.folded == "vs") {
        after = kInCaption;
      } else if (spaces_only(gap) && t.cue == Cue::Speech && !t.capitalised) {
        after = kBeforeSpeech;
      }
    }
    float before = cue_before(first);

    float confidence = 0;
    if (initials_only) {
      bool beside_person = before == kBesideRole || before == kAfterTitle ||
                           before == kAfterLabel || after == kBesideRole;
      if (!beside_person) return;
      confidence = kInitialsOnly;
    } else {
      // "J. Rutledge" is as much a full name as "John Rutledge".
      bool several = words.size() + initials + (head.cue == Cue::Abbreviated) >= 2;
      if (!several && before == 0 && after == 0) {
        // A word the name list knows and no dictionary has is a name on its
        // own, if not for sure ("Pauline keeps bees"); in a list of such
        // words it is sure ("Tess, Liam and Mae").
        if (!lone_name(first)) {
          echo_words(first, last);
          return;
        }
        confidence = listed_neighbour(first) ? kListedNames : kLoneName;
        found_.finds.push_back({start, end, confidence, std::move(words), {}});
        if (confidence >= kSureName) found_.finds.back().spreading = found_.finds.back().words;
        return;
      }
      confidence = std::min(evidence, kMostFromWords) + before + after;
      if (several) confidence += kSeveralWords;
      if (with_initial) confidence += kWithInitial;
      if (suffix) confidence += kWithSuffix;
      if (last > first && alone_on_line(start, end)) confidence += kOnALineAlone;
      if (known_.contains(words)) confidence = std::max(confidence, kKnownName);
      if (!several && lone_name(first) && listed_neighbour(first)) {
        confidence = std::max(confidence, kListedNames);
      }
      confidence = std::min(confidence, kMost);
    }
    if (confidence < kLeastName) {
      echo_words(first, last);
      return;
    }
    std::vector<std::string> spreading;
    for (std::size_t k = first; k <= last; ++k) {
      const NameToken& t = tokens_[k];
      if (!name_word(t) || t.cue == Cue::Abbreviated) continue;
      bool proper_only = t.facts.proper_noun() && !t.facts.listed_name();
      if (!proper_only || before > 0 || after > 0) spreading.push_back(t.folded);
    }
    found_.finds.push_back({start, end, confidence, std::move(words), std::move(spreading)});
  }

  std::string_view text_;
  const KnownNames& known_;
  std::vector<NameToken> tokens_;
  PageNames found_;
};

}  // namespace

KnownNames known_names(const std::vector<std::string>& full_names) {
  KnownNames known;
  for (const std::string& full_name : full_names) {
    std::vector<std::string> words;
    for (const NameToken& token : name_tokens(full_name)) {
      if (name_word(token) && token.cue != Cue::Abbreviated) words.push_back(token.folded);
    }
    if (words.size() >= 2) known.insert(std::move(words));
  }
  return known;
}

PageNames find_person_names(std::string_view text, const KnownNames& known) {
  return PageReader(text, known).read();
}

}  // namespace qm::detect::names
