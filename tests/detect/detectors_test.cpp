/*
 * Runs the detectors of detector_table over short sentences and compares the texts they find with
 * those expected, in order. A helper looks a detector up by name, runs it and cuts its spans out
 * of the sentence, and the tables for each kind go through it. Finding tests pin down where a
 * value begins and ends; refusing tests use near misses that share its shape. The IBAN and ITIN
 * checks are also tested directly, and a last test feeds malformed text to every detector in the
 * table.
 */
#include "detect/detectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "detect/checks.h"

namespace qm::detect {
namespace {

// The texts one detector finds in the text, in order.
std::vector<std::string> found(std::string_view kind, const std::string& text) {
  // Held by reference because the iterator found below is used after the search.
  const auto& table = detector_table();
  auto detector =
      std::find_if(table.begin(), table.end(), [&](const Detector& d) { return d.name == kind; });
  // Records a misspelt or missing kind as a failure; the return after it keeps the end iterator
  // from being dereferenced.
  EXPECT_NE(detector, table.end()) << kind;
  if (detector == table.end()) return {};
  MatchScratch scratch;
  std::vector<Span> spans;
  auto searched = detector->find(text, scratch, spans);
  EXPECT_TRUE(searched) << searched.error();
  std::vector<std::string> out;
  // Spans are half-open byte ranges into the text, so the length is end minus start.
  for (const Span& span : spans) out.push_back(text.substr(span.start, span.end - span.start));
  return out;
}

// An empty list of finds means the detector must report nothing at all in the text.
struct Case {
  const char* kind;
  std::string text;
  std::vector<std::string> found;
};

void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Compares whole lists, so a find that is split, cut short, too long or extra fails as surely
    // as a missing one. The sentence is printed because the failing line is the same for every
    // case.
    EXPECT_EQ(found(c.kind, c.text), c.found) << c.kind << " in: " << c.text;
  }
}

TEST(PhoneDetector, FindsNationalInternationalAndExtendedNumbersWhole) {
  // Extensions belong to the find, and the full stop after a number does not. In the last case ü
  // takes two bytes and € three, so the number starts at byte 12 though it is the tenth character;
  // an offset counted in characters would cut the wrong text.
  expect_cases({
      {"phone", "Call +44 20 7946 0958 today", {"+44 20 7946 0958"}},
      {"phone", "Stockholm: +46 (0)8 928 571 38.", {"+46 (0)8 928 571 38"}},
      {"phone", "Paris 03.93.92.16.85 weekdays", {"03.93.92.16.85"}},
      {"phone", "Ring 020 7946 0321 from the UK", {"020 7946 0321"}},
      {"phone", "him at 345-899-3560 x4587 most", {"345-899-3560 x4587"}},
      {"phone", "dial 202-456-1111 ext. 204 now", {"202-456-1111 ext. 204"}},
      {"phone", "from abroad 001-345-899-3560x4587.", {"001-345-899-3560x4587"}},
      {"phone", "Fax: 2065550148", {"2065550148"}},
      {"phone", "(555) 201-4477 and 1-800-555-0123", {"(555) 201-4477", "1-800-555-0123"}},
      {"phone", "Tokyo: +81 3-3224-9999.", {"+81 3-3224-9999"}},
      {"phone", "UK mobile 07700 900123.", {"07700 900123"}},
      // A number that follows a multi-byte character keeps its own bytes.
      {"phone", "Zürich € +41 44 668 18 00", {"+41 44 668 18 00"}},
  });
}

TEST(PhoneDetector, RefusesNumbersThatAreNoPhoneNumbers) {
  // These share digits and separators with phone numbers: long serials, page ranges, timestamps,
  // postcodes and social security numbers, the last of which belong to another detector. The IBAN
  // case matters because its groups of four, taken alone, could be read as a spaced number.
  expect_cases({
      {"phone", "Invoice 2024-118-3391 was paid", {}},
      {"phone", "Order 5550100123456 shipped", {}},
      {"phone", "Serial 0012345678 printer", {}},
      {"phone", "Call +44 20 7946 095 now", {}},  // one digit short of a UK number
      {"phone", "Pages 123-145 and 201-210", {}},
      {"phone", "SSN 078-05-1120 and 078.05.1123", {}},
      {"phone", "Logged 2000-04-16 11:34:35", {}},
      {"phone", "The 1,234,567 units of 2021", {}},
      {"phone", "code DE51 5260 1815 9083 0166 13 here", {}},  // groups of a mistyped IBAN
      {"phone", "Boston, MA 02110-1301 USA", {}},
  });
}

TEST(DateDetector, FindsIsoNamedAndNumericDatesWhole) {
  // A find takes in everything that belongs to the date: weekday, ordinal ending, clock time and
  // zone offset. Both 12/31/1999 and 31/12/1999 count, so either order of day and month is
  // accepted when the numbers allow it.
  expect_cases({
      {"date", "on 2021-05-21 in", {"2021-05-21"}},
      {"date", "at 2000-04-16 11:34:35 by", {"2000-04-16 11:34:35"}},
      {"date", "got 2024-06-05T09:15:30-07:00.", {"2024-06-05T09:15:30-07:00"}},
      {"date", "began May 1st, 1977.", {"May 1st, 1977"}},
      {"date", "due 5-May-2021.", {"5-May-2021"}},
      {"date", "on 21 May 2021 it", {"21 May 2021"}},
      {"date", "for Tuesday, June 4, 2024.", {"Tuesday, June 4, 2024"}},
      {"date", "shipped 05/21/21 by", {"05/21/21"}},
      {"date", "dated 12/31/1999 and 31/12/1999", {"12/31/1999", "31/12/1999"}},
      {"date", "Effective Jan. 15, 2022, the", {"Jan. 15, 2022"}},
      {"date", "the 2nd of March, 2015 was", {"2nd of March, 2015"}},
      {"date", "report 15.03.2020 enclosed", {"15.03.2020"}},
      {"date", "in March 2020 we", {"March 2020"}},
      {"date", "posted 2019.07.04 and 2022/08/14", {"2019.07.04", "2022/08/14"}},
      {"date", "Mon, 07 Nov 2022 10:12:00 +0000 header", {"Mon, 07 Nov 2022 10:12:00 +0000"}},
  });
}

TEST(DateDetector, RefusesImpossibleDatesYearsAndWords) {
  // The numbers must form a possible date: in 13/45/2020 the 13 could be a day, but 45 can be
  // neither day nor month. A year alone, a range of years or a month name without a year is not
  // enough either, which keeps the word "may" from being found.
  expect_cases({
      {"date", "Score 13/45/2020 is", {}},
      {"date", "amended in 2019.", {}},
      {"date", "We met in May to plan", {}},
      {"date", "you may 2 times", {}},
      {"date", "fiscal 2021-2022 closed", {}},
      {"date", "on 2021-13-01 or 2021-02-32", {}},
      {"date", "version 2.10.3.4", {}},
  });
}

TEST(DateOfBirthDetector, TakesTheDateAfterEachLabel) {
  // The label decides whether a date counts but is not part of the find. A label followed by a
  // bare year gives nothing, and so does a full date after a word that has nothing to do with
  // birth.
  expect_cases({
      {"dob", "Date of birth: 04/12/1987", {"04/12/1987"}},
      {"dob", "DOB: 1977-05-01", {"1977-05-01"}},
      {"dob", "Born on May 1st, 1977 in Ohio", {"May 1st, 1977"}},
      {"dob", "Birth date: 21 May 1981", {"21 May 1981"}},
      {"dob", "D.O.B. 5-May-1969", {"5-May-1969"}},
      {"dob", "Date of Birth 07/04/62", {"07/04/62"}},
      {"dob", "Birthday: May 5, 1981", {"May 5, 1981"}},
      {"dob", "born in 1977", {}},
      {"dob", "Signed on 2021-05-21", {}},
  });
}

TEST(AccountDetector, FindsIbansAnywhereWholeAndLabelledNumbers) {
  // IBANs are found with or without a label, spaced or solid, in either case; plain digits here
  // all follow a label. Two in one sentence must come out as two finds, not one long run.
  expect_cases({
      {"account",
       "IBAN: AL47 2121 1009 0000 0002 3569 8741",
       {"AL47 2121 1009 0000 0002 3569 8741"}},
      {"account",
       "My IBAN is GB82 WEST 1234 5698 7654 32, thanks",
       {"GB82 WEST 1234 5698 7654 32"}},
      {"account",
       "IBANs: BE44 8853 9336 3387 and NL88JCED5472803852.",
       {"BE44 8853 9336 3387", "NL88JCED5472803852"}},
      {"account", "gb82 west 1234 5698 7654 32", {"gb82 west 1234 5698 7654 32"}},
      // Ends in letters, which must be covered too.
      {"account",
       "Mauritius MU37 URCU 2646 4460 4956 6053 663A NF",
       {"MU37 URCU 2646 4460 4956 6053 663A NF"}},
      {"account", "Account No: 12345678 at", {"12345678"}},
      {"account", "ABA 021000021 wire", {"021000021"}},
      {"account",
       "Routing # 021000021 and account number 000123456789",
       {"021000021", "000123456789"}},
  });
}

TEST(AccountDetector, RefusesBadChecksumsLengthsAndCountries) {
  // Near misses of the valid GB82 number. The IBAN check moves the first four characters to the
  // end and needs a remainder of 1 modulo 97; raising the check digits from 82 to 83 adds one to
  // that number and leaves 2. One character more or less breaks the country's fixed length, and
  // neither may be rescued by finding a valid part inside.
  expect_cases({
      {"account", "code GB83 WEST 1234 5698 7654 32 here", {}},   // check digits off by one
      {"account", "code GB82 WEST 1234 5698 7654 3 here", {}},    // one character short
      {"account", "code GB82 WEST 1234 5698 7654 321 here", {}},  // one character long
      {"account", "code XX82 WEST 1234 5698 7654 32 here", {}},   // no such country
      {"account", "Model XY12 3456 7890 router", {}},
  });
}

TEST(TaxpayerIdDetector, FindsSsnsInEachFormAndItins) {
  // Taxpayer numbers that start with 9 are reported under the same kind as social security
  // numbers. Nine digits without separators appear here behind a label, because nothing in their
  // form sets them apart from other numbers.
  expect_cases({
      {"ssn", "SSN 078-05-1120.", {"078-05-1120"}},
      {"ssn", "is 078.05.1123 per", {"078.05.1123"}},
      {"ssn", "SSN 536 22 8726 ok", {"536 22 8726"}},
      {"ssn", "SSN: 123456789 typed", {"123456789"}},
      {"ssn", "TIN 925701234 on the return", {"925701234"}},
      {"ssn", "ITIN 912-70-1234 issued", {"912-70-1234"}},
      {"ssn", "ITIN 999-99-9999 issued", {"999-99-9999"}},
      {"ssn", "SS No. 431762291 on file", {"431762291"}},
  });
}

TEST(TaxpayerIdDetector, RefusesUnlabelledDigitsAndImpossibleNumbers) {
  // 123456789 is a possible number, and the finding test above accepts it after "SSN:". Here the
  // passport label in front of it is what must keep it out.
  expect_cases({
      {"ssn", "Model 987654321 box", {}},
      {"ssn", "666-12-3456 000-12-3456 123-00-4567 123-45-0000", {}},
      {"ssn", "Code 912-34-5678 and 900-93-1234", {}},  // groups no ITIN is issued in
      {"ssn", "Passport number 123456789", {}},
  });
}

TEST(CardDetector, RefusesLuhnFailuresAndIbanGroups) {
  // The first number has a Luhn sum of 90. The second differs in its last digit and sums to 91,
  // and 1234567890123 has an acceptable length but sums to 55. In the last case the sixteen digits
  // after "se07" sum to 80 and would pass as a card, so they must be refused as groups of an IBAN.
  expect_cases({
      {"card", "Visa 4398 2597 9190 7482 charged", {"4398 2597 9190 7482"}},
      {"card", "Track 4398259791907483 no", {}},
      {"card", "Tracking 1234567890123 no", {}},
      {"card", "se07 3848 3726 1675 1361 3412", {}},
  });
}

TEST(AddressDetector, FindsStreetUnitAndCityLineAsOneBlock) {
  // Street, unit, postcode and city come back as one find, with the line break between them kept
  // as it stands in the text. The find ends where the address does: a country name after the
  // postcode stays out, and so does a following line that holds an account number.
  expect_cases({
      {"address", "at 742 Evergreen Terrace.", {"742 Evergreen Terrace"}},
      {"address",
       "to 350 Fifth Avenue, Suite 3400, New York, NY 10118.",
       {"350 Fifth Avenue, Suite 3400, New York, NY 10118"}},
      {"address",
       "Address: 12 Oak Close\r\nSpringfield, IL 62704",
       {"12 Oak Close\r\nSpringfield, IL 62704"}},
      {"address", "He moved to 88 Maple Crescent last", {"88 Maple Crescent"}},
      {"address", "at 4 Lakeview Parkway, Apt 5B.", {"4 Lakeview Parkway, Apt 5B"}},
      {"address", "Trail 7070 Pine Ridge Trail", {"7070 Pine Ridge Trail"}},
      {"address", "PO Box 1234, Austin, TX 78701", {"PO Box 1234, Austin, TX 78701"}},
      {"address", "PSC 0413, Box 8144\r\nAPO AA 42323", {"PSC 0413, Box 8144\r\nAPO AA 42323"}},
      {"address", "she lives at 55 elm street in", {"55 elm street"}},
      {"address", "office: Puruntie 82, 00710 Helsinki", {"Puruntie 82, 00710 Helsinki"}},
      {"address", "to Hauptstrasse 12, 10115 Berlin.", {"Hauptstrasse 12, 10115 Berlin"}},
      {"address",
       "at Prinsengracht 263, 1016 GV Amsterdam",
       {"Prinsengracht 263, 1016 GV Amsterdam"}},
      {"address", "Paris: 8 rue de la Paix, 75002 Paris", {"8 rue de la Paix, 75002 Paris"}},
      {"address",
       "0413 Johnson Stravenue Suite 123\r\nNew Jessica, MT 43213",
       {"0413 Johnson Stravenue Suite 123\r\nNew Jessica, MT 43213"}},
      {"address", "at 12 Smith road, London SW1A 2AA.", {"12 Smith road, London SW1A 2AA"}},
      {"address", "Hauptstr. 12\r\n10115 Berlin", {"Hauptstr. 12\r\n10115 Berlin"}},
      {"address", "8, rue Dupont\r\n75002 Paris", {"8, rue Dupont\r\n75002 Paris"}},
      {"address", "ul. Kwiatowa 5, 00-001 Warszawa", {"ul. Kwiatowa 5, 00-001 Warszawa"}},
      {"address",
       "51 Franklin Street, Fifth Floor, Boston, MA  02110-1301  USA",
       {"51 Franklin Street, Fifth Floor, Boston, MA  02110-1301"}},
      {"address",
       "Parcel to 63 Birch Lane #4, Portland, OR 97201.",
       {"63 Birch Lane #4, Portland, OR 97201"}},
      {"address",
       "1428 Elmwood Avenue, Suite 3\r\nBank account No: 004471829911",
       {"1428 Elmwood Avenue, Suite 3"}},
  });
}

TEST(AddressDetector, RefusesRunningText) {
  // Each line has a number beside capitalised or street-like words. "Table 3, 2021 Report" has the
  // same outline as "Puruntie 82, 00710 Helsinki", a word and number, a comma, then digits and a
  // word, so the outline alone must not be enough.
  expect_cases({
      {"address", "We walked 5 miles down the road.", {}},
      {"address", "Chapter 11 Street Smarts", {}},
      {"address", "Exhibit 4 Court Order", {}},
      {"address", "it takes 2 hours each way", {}},
      {"address", "Table 3, 2021 Report", {}},
      {"address", "Chapter 1, section 5\r\nThe court held", {}},
      {"address", "CC0 1.0 Universal\r\n CREATIVE COMMONS CORPORATION", {}},
      {"address", "12 Things It Is", {}},
  });
}

TEST(IpDetector, FindsValidAddressesOnly) {
  expect_cases({
      {"ip", "Server 192.168.1.20 went", {"192.168.1.20"}},
      {"ip", "IP address: 8.8.8.8.", {"8.8.8.8"}},
      {"ip", "from 2001:db8:85a3::8a2e:370:7334 was", {"2001:db8:85a3::8a2e:370:7334"}},
      {"ip", "IPv6 fe80::1ff:fe23:4567:890a.", {"fe80::1ff:fe23:4567:890a"}},
      {"ip", "mapped ::ffff:192.0.2.1 here", {"::ffff:192.0.2.1"}},
      {"ip", "Loopback ::1 and [2001:db8::1]:443", {"::1", "2001:db8::1"}},
      {"ip", "Figure 3.2.1.4 shows", {}},
      {"ip", "Version 2.10.3.4 was installed", {}},
      {"ip", "Section 4.2.1.7 applies", {}},
      {"ip", "value 300.1.2.3 and 1.02.3.4", {}},
      {"ip", "run 1.2.3.4.5 of", {}},
      {"ip", "Time 10:30:45 logged", {}},
      {"ip", "Note: cafe: bad::", {}},
  });
}

TEST(IdNumberDetector, FindsNumbersAfterLicenceAndPassportLabels) {
  // The label may be joined to the number by a sign, a comma or a word such as "is", and is left
  // out of the find. The word "license" alone does not make what follows an identifier, as the
  // plate and software licence sentences show.
  expect_cases({
      {"id_number", "Driver's license number: D1234567", {"D1234567"}},
      {"id_number", "Driver License No. A123-456-78-901-0", {"A123-456-78-901-0"}},
      {"id_number", "DL# S530-4605-2208", {"S530-4605-2208"}},
      {"id_number", "Passport No: C03005988", {"C03005988"}},
      {"id_number", "DL number is B12345678.", {"B12345678"}},
      {"id_number", "Her passport, no. X4829173, expires", {"X4829173"}},
      {"id_number", "The license plate was not recorded.", {}},
      {"id_number", "Apache License 2.0 applies", {}},
      {"id_number", "license MIT text", {}},
  });
}

TEST(IbanCheck, NeedsTheRegisteredLengthAndChecksum) {
  struct Check {
    const char* text;
    bool valid;
  };
  // Spaces and lower case are accepted and hyphens are not. The shortened German number has 21
  // characters where that country uses 22, while the Norwegian one is complete with 15, so the
  // length has to be looked up by country.
  const Check checks[] = {
      {"GB82WEST12345698765432", true},
      {"GB82 WEST 1234 5698 7654 32", true},
      {"gb82west12345698765432", true},
      {"GB82WEST12345698765433", false},
      {"DE89370400440532013000", true},
      {"DE8937040044053201300", false},
      {"NO9386011117947", true},
      {"GB82-WEST-1234-5698-7654-32", false},
      {"", false},
      {"GB", false},
  };
  for (const Check& c : checks) EXPECT_EQ(iban_check(c.text), c.valid) << c.text;
}

TEST(ItinCheck, AcceptsOnlyTheIssuedGroups) {
  struct Check {
    const char* text;
    bool valid;
  };
  // The middle two digits decide, and the cases sit at the edges of the accepted ranges: 50 and 65
  // pass while 49 and 66 fail, 88 and 90 pass around 89, and 92 and 94 pass around 93. The last
  // two cases fail for other reasons, a first digit that is not 9 and a missing digit.
  const Check checks[] = {
      {"900-50-0000", true},  {"999-65-1234", true},  {"912-70-1234", true},
      {"912-88-1234", true},  {"912-90-1234", true},  {"912-92-1234", true},
      {"912-94-1234", true},  {"912-99-1234", true},  {"912-49-1234", false},
      {"912-66-1234", false}, {"912-89-1234", false}, {"912-93-1234", false},
      {"812-70-1234", false}, {"912-70-123", false},
  };
  for (const Check& c : checks) EXPECT_EQ(itin_check(c.text), c.valid) << c.text;
}

// Hostile text: NUL bytes, bytes that are not UTF-8 and long runs of
// digits must neither fail nor find anything out of place.
TEST(Detectors, SurviveHostileText) {
  using namespace std::string_literals;
  // The s suffix keeps the text after the NUL byte, where a conversion from a plain literal would
  // stop. The space after \0 is needed too: without it the digits 07 would join the escape and
  // become a single byte. The long runs of nines and colons give patterns for digits and
  // colon-separated groups a great deal to try.
  std::string text = "SSN \0 078-05-1120 \xff\xfe +44 20 7946 0958 "s + std::string(5000, '9') +
                     " 2021-05-21 " + std::string(3000, ':');
  for (const Detector& detector : detector_table()) {
    MatchScratch scratch;
    std::vector<Span> spans;
    auto searched = detector.find(text, scratch, spans);
    // Finding nothing in such text is acceptable, but a search that reports an error is not.
    ASSERT_TRUE(searched) << detector.name << ": " << searched.error();
    for (const Span& span : spans) {
      // Spans must hold at least one byte and end within the text, since callers cut the text by
      // these offsets.
      EXPECT_LT(span.start, span.end) << detector.name;
      EXPECT_LE(span.end, text.size()) << detector.name;
    }
  }
  // The good values lie behind the NUL byte, and the date behind the invalid bytes and the nines
  // as well, so finding exactly these shows that the search went through the whole text and picked
  // nothing out of the digit run.
  EXPECT_EQ(found("ssn", text), std::vector<std::string>{"078-05-1120"});
  EXPECT_EQ(found("date", text), std::vector<std::string>{"2021-05-21"});
}

}  // namespace
}  // namespace qm::detect
