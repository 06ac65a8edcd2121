#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "pdf/rect.h"
#include "produce/job.h"
#include "produce/sources.h"
#include "util/error.h"
#include "util/json.h"
#include "util/result.h"
#include "util/work_context.h"

// A string the reviewer boxed on one page and left readable elsewhere in the
// job: producing it would hand over what the box was meant to hide. Such a
// job is refused unless it says the repeats are meant.
namespace qm::produce {

// Text under a box shorter than this, white space aside, is too common to
// hold against every other page ("Mr.", "USA").
inline constexpr std::size_t kMinRepeatCharacters = 4;

// Pages with repeats named in a refusal; the page asks for the places.
inline constexpr std::size_t kRepeatsNamed = 10;
// Places find_repeats lists at most: enough to box them all in any real
// review, and a list the page can show. Boxing them and producing again
// lists any left.
inline constexpr std::size_t kRepeatsListed = 2000;

struct Repeat {
  std::string text;              // as it stands under the box, white space collapsed
  std::size_t doc = 0;           // where it is boxed: the document's place in the job
  int page = 0;                  // and its zero-based page
  std::size_t at_doc = 0;        // where it is left readable
  int at_page = 0;               // zero-based
  std::vector<pdf::Rect> rects;  // of its characters there, a rectangle per line
};

// Told after each page read, as a sign of life: reading a scan can take
// seconds.
using PageRead = std::function<void(const WorkPlace& place)>;

// Every place in the job where a string boxed somewhere is left unboxed, in
// job order of the places: each source is read (and checked against its
// count) once for the boxed strings, once for their repeats. Pages are read
// as production prints them, scans by their reading when the job reads
// scans (from the cache when the review read them). A page whose
// redactions cover an occurrence's every character counts as boxing it.
Outcome<std::vector<Repeat>> find_unredacted_repeats(const Job& job, const CountedSources& counted,
                                                     std::stop_token stop,
                                                     const PageRead& on_page = {});

// "123-45-6789 is redacted on page 1 of twice.pdf but not on page 2", one
// line per page that repeats a string (the other document named when it is
// another, and how often when more than once), the first kRepeatsNamed of
// them and a count of the rest, and how to produce anyway.
std::string repeats_message(const Job& job, std::span<const Repeat> repeats);

Json to_json(const Repeat& repeat);

}  // namespace qm::produce
