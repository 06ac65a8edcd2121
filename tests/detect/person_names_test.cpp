/*
 * Runs the name finder on short texts and compares what it returns with the names as written. A
 * find carries a confidence, and most tests look at those that reach kSureName through sure_names;
 * all_names drops that threshold where a text must yield nothing whatsoever. Bare words that no
 * list knows come back apart from the finds, as echoes, and names known beforehand can be passed
 * in to make an unsure find sure.
 */
#include "detect/names/person_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::detect::names {
namespace {

// The sure names of the text (those the page switches on), as written.
std::vector<std::string> sure_names(std::string_view text, const KnownNames& known = {}) {
  std::vector<std::string> out;
  for (const NameFind& find : find_person_names(text, known).finds) {
    // The threshold is inclusive. Start and end are byte offsets, so a name with accented letters
    // is cut out whole.
    if (find.confidence >= kSureName)
      out.emplace_back(text.substr(find.start, find.end - find.start));
  }
  return out;
}

// Every name reported at all, sure or not.
std::vector<std::string> all_names(std::string_view text) {
  std::vector<std::string> out;
  for (const NameFind& find : find_person_names(text).finds) {
    out.emplace_back(text.substr(find.start, find.end - find.start));
  }
  return out;
}

using Names = std::vector<std::string>;

TEST(PersonNames, FindsTheFormsNamesAreWrittenIn) {
  struct Case {
    std::string text;
    Names names;
  };
  // Titles are left out of the name but suffixes stay in: "Dear Ms. Patel:" gives "Patel", while
  // "Martin Luther King, Jr." keeps its "Jr.". A possessive ending is cut, so "Mr. Garcia's" gives
  // "Garcia"; without the title the same surname is not sure and the row expects nothing.
  const Case cases[] = {
      {"The report was reviewed by Jennifer Garcia on arrival.", {"Jennifer Garcia"}},
      {"I spoke with John Smith about the lease.", {"John Smith"}},
      {"Witness Robert J. Kowalczyk was sworn.", {"Robert J. Kowalczyk"}},
      {"Signed by J. Harold Mendez and filed.", {"J. Harold Mendez"}},
      {"Martin Luther King, Jr. spoke first.", {"Martin Luther King, Jr."}},
      {"Counsel: Amanda Reyes-Whitfield, Esq.", {"Amanda Reyes-Whitfield, Esq."}},
      {"Thomas Albright III signed the deed.", {"Thomas Albright III"}},
      {"The nurse, Siobhan O'Sullivan, left early.", {"Siobhan O'Sullivan"}},
      {"Patrick D\u2019Angelo wrote back.", {"Patrick D\u2019Angelo"}},
      {"Interview of Zoë Müller-Łukasik in Berlin.", {"Zoë Müller-Łukasik"}},
      {"José Álvarez and Renée Dubois attended.", {"José Álvarez", "Renée Dubois"}},
      {"Ludwig van Beethoven composed it.", {"Ludwig van Beethoven"}},
      {"JANE ELIZABETH DOE, Plaintiff,\nv.\nACME WIDGETS, INC., Defendant.",
       {"JANE ELIZABETH DOE"}},
      {"DECLARATION OF MARCUS T. OKONKWO", {"MARCUS T. OKONKWO"}},
      {"Dear Ms. Patel:", {"Patel"}},
      {"Dear Margaret,", {"Margaret"}},
      {"Q. Mr. Thompson, where were you?", {"Thompson"}},
      {"BY MS. CHEN:", {"CHEN"}},
      {"The Hon. Rebecca Stein presiding.", {"Rebecca Stein"}},
      {"Respectfully submitted,\n/s/ Daniel Ferreira\nAttorney for Plaintiff", {"Daniel Ferreira"}},
      {"Sincerely,\nEleanor Whitcombe", {"Eleanor Whitcombe"}},
      {"From: Priya Raman <priya@example.com>", {"Priya Raman"}},
      {"cc: Tobias Lindqvist", {"Tobias Lindqvist"}},
      {"the minor child, J.D., was present", {"J.D."}},
      {"Plaintiff Okafor filed the motion.", {"Okafor"}},
      {"Hernandez v. Whitmore was decided in 1973.", {"Hernandez", "Whitmore"}},
      {"Garcia's statement was read aloud.", {}},
      {"Then Mr. Garcia's car stopped.", {"Garcia"}},
  };
  for (const Case& c : cases) {
    // Whole lists are compared, so an extra name or a changed order fails just as a missing name
    // does.
    EXPECT_EQ(sure_names(c.text), c.names) << c.text;
  }
}

TEST(PersonNames, LeavesWordsThatOnlyLookLikeNames) {
  // Places, courts, companies, a typeface, and sentence openers that double as first names, such
  // as Will, Rose, Grant and Bill. Just sure names are ruled out here; an unsure find in one of
  // these texts would not fail the test.
  const std::string texts[] = {
      "The body text is set in Times New Roman, the headings in Arial.",
      "The hearing moved from Monday, May 4 to Tuesday in June.",
      "Filed in the Superior Court of California, County of Los Angeles.",
      "UNITED STATES DISTRICT COURT FOR THE SOUTHERN DISTRICT OF NEW YORK",
      "Acme Widgets, Inc. and Blue Harbor Logistics LLC signed the contract.",
      "Johnson & Johnson and Smith Barney Holdings Corp. settled.",
      "PLAINTIFF'S MOTION TO COMPEL PRODUCTION OF DOCUMENTS",
      "The parties met in San Francisco and then in Salt Lake City.",
      "Congress shall have Power to lay and collect Taxes.",
      "The Senate of the United States shall be composed of two Senators from each State.",
      "Will you bring the files? Rose petals covered the path.",
      "Grant the motion. Bill the client for the hours.",
      "Pursuant to Rule 26 of the Federal Rules of Civil Procedure.",
      "Lincoln Memorial Hospital and Washington Street were closed.",
      "EXHIBIT A TO THE DECLARATION",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(sure_names(text), Names{}) << text;
  }
}

TEST(PersonNames, BareWordsWaitAsEchoesAndListedWordsAloneAreUnsure) {
  // The same surname stands once behind a title and once bare, giving 99 and then 50: the first
  // mention does not raise the second within this call.
  std::string text = "Ms. Delgado arrived. Later Delgado left with Hargreave and Quorrin.";
  PageNames found = find_person_names(text);
  std::vector<std::string> finds;
  for (const NameFind& find : found.finds) {
    // Adding a half before the cast rounds to the nearest percent; plain truncation could turn
    // 0.99 into 98 if the float product fell just short.
    finds.push_back(text.substr(find.start, find.end - find.start) + "@" +
                    std::to_string(static_cast<int>(find.confidence * 100 + 0.5f)));
  }
  // A word of the name list alone is reported switched off; one no list
  // knows waits for a sure name to make it one.
  EXPECT_EQ(finds, (Names{"Delgado@99", "Delgado@50"}));
  // Echoes hold the word folded to lower case, so "Hargreave" is compared as "hargreave".
  std::vector<std::string> echoes;
  for (const NameEcho& echo : found.echoes) echoes.push_back(echo.folded);
  EXPECT_EQ(echoes, (Names{"hargreave", "quorrin"}));
}

TEST(PersonNames, WordsOfTheNameListInAListAreSure) {
  EXPECT_EQ(sure_names("Best wishes from Tess, Liam and Mae."), (Names{"Tess", "Liam", "Mae"}));
  EXPECT_EQ(sure_names("Nikolai and Vera met during the war."), (Names{"Nikolai", "Vera"}));
  // The same list shape as the first sentence, but made of cities: the commas and the "and" do not
  // make names by themselves.
  EXPECT_EQ(sure_names("Offices in Dallas, Omaha and Tulsa."), Names{});
  // Uses all_names, so even an unsure find would fail here.
  EXPECT_EQ(all_names("The employer's EIN is 12-3456789."), Names{});
}

TEST(PersonNames, AFullNameKnownFromAnotherDocumentIsSure) {
  std::string text = "a letter from Tamsk Ostrowe arrived";
  // On its own the pair of unknown words is not sure.
  EXPECT_EQ(sure_names(text), Names{});
  // The text is unchanged from the check above; the known full name alone lifts the pair over the
  // threshold.
  EXPECT_EQ(sure_names(text, known_names({"Tamsk Ostrowe"})), Names{"Tamsk Ostrowe"});
}

TEST(PersonNames, HostileTextFindsNothingAndDoesNotFail) {
  std::string text = std::string("Mr. \xff\xfe Dear \0 Smith", 21) + std::string(5000, 'A') +
                     " Jr. Jr. , , Mr. Mr. Mr.";
  // What is found in this text is not checked, just that the call returns without throwing.
  EXPECT_NO_THROW(find_person_names(text));
  // A title with no name after it yields no find, not even an unsure one.
  EXPECT_EQ(all_names("Mr."), Names{});
  EXPECT_EQ(all_names(""), Names{});
}

}  // namespace
}  // namespace qm::detect::names
