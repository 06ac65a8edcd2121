#include <algorithm>
#include <array>
#include <string>

#include "detect/kind_finders.h"

namespace qm::detect {
namespace {

// The primary street suffixes of USPS Publication 28 (appendix C1) and the
// British Close and Parade. Names precede their abbreviations sharing a
// beginning, as the first alternative that fits wins.
constexpr std::string_view kSuffixes =
    "Alley|Annex|Arcade|Avenue|Bayou|Beach|Bend|Bluff|Bluffs|Bottom|Boulevard|Branch|Bridge|"
    "Brook|Brooks|Burg|Burgs|Bypass|Camp|Canyon|Cape|Causeway|Center|Centers|Circle|Circles|"
    "Cliff|Cliffs|Club|Common|Commons|Corner|Corners|Course|Court|Courts|Cove|Coves|Creek|"
    "Crescent|Crest|Crossing|Crossroad|Crossroads|Curve|Dale|Dam|Divide|Drive|Drives|Estate|"
    "Estates|Expressway|Extension|Extensions|Fall|Falls|Ferry|Field|Fields|Flat|Flats|Ford|Fords|"
    "Forest|Forge|Forges|Fork|Forks|Fort|Freeway|Garden|Gardens|Gateway|Glen|Glens|Green|Greens|"
    "Grove|Groves|Harbor|Harbors|Haven|Heights|Highway|Hill|Hills|Hollow|Inlet|Island|Islands|"
    "Isle|Junction|Junctions|Key|Keys|Knoll|Knolls|Lake|Lakes|Land|Landing|Lane|Light|Lights|"
    "Loaf|Lock|Locks|Lodge|Loop|Mall|Manor|Manors|Meadow|Meadows|Mews|Mill|Mills|Mission|"
    "Motorway|Mount|Mountain|Mountains|Neck|Orchard|Oval|Overpass|Park|Parks|Parkway|Parkways|"
    "Pass|Passage|Path|Pike|Pine|Pines|Place|Plain|Plains|Plaza|Point|Points|Port|Ports|Prairie|"
    "Radial|Ramp|Ranch|Rapid|Rapids|Rest|Ridge|Ridges|River|Road|Roads|Route|Row|Rue|Run|Shoal|"
    "Shoals|Shore|Shores|Skyway|Spring|Springs|Spur|Spurs|Square|Squares|Station|Stravenue|"
    "Stream|Street|Streets|Summit|Terrace|Throughway|Trace|Track|Trafficway|Trail|Trailer|Tunnel|"
    "Turnpike|Underpass|Union|Unions|Valley|Valleys|Viaduct|View|Views|Village|Villages|Ville|"
    "Vista|Walk|Walks|Wall|Way|Ways|Well|Wells|Close|Parade";
// Their standard abbreviations, which may end in a full stop; the one- and
// two-letter ones that are also common words ("Is", "Un", "Pr") are left out.
constexpr std::string_view kSuffixAbbreviations =
    "Aly|Anx|Arc|Ave|Av|Byu|Bch|Bnd|Blf|Blfs|Btm|Blvd|Brg|Brk|Brks|Byp|Cyn|Cpe|Cswy|Ctr|Ctrs|Cir|"
    "Cirs|Clf|Clfs|Clb|Cmn|Cmns|Cor|Cors|Crse|Ct|Cts|Cv|Cvs|Crk|Cres|Crst|Xing|Xrd|Xrds|Curv|Dr|"
    "Drs|Est|Ests|Expy|Ext|Exts|Fls|Fry|Fld|Flds|Flt|Flts|Frd|Frds|Frst|Frg|Frgs|Frk|Frks|Fwy|"
    "Gdn|Gdns|Gtwy|Gln|Glns|Grn|Grns|Grv|Grvs|Hbr|Hbrs|Hvn|Hts|Hwy|Hls|Holw|Inlt|Jct|Jcts|Knl|"
    "Knls|Lndg|Ln|Lgt|Lgts|Lck|Lcks|Ldg|Mnr|Mnrs|Mdw|Mdws|Mls|Msn|Mtwy|Mtn|Mtns|Nck|Orch|Opas|"
    "Pkwy|Psge|Pne|Pnes|Pl|Pln|Plns|Plz|Pt|Pts|Prt|Prts|Radl|Rnch|Rpd|Rpds|Rst|Rdg|Rdgs|Riv|Rd|"
    "Rds|Rte|Shl|Shls|Shr|Shrs|Skwy|Spg|Spgs|Sq|Sqs|Sta|Stra|Strm|St|Sts|Smt|Ter|Trwy|Trce|Trak|"
    "Trfy|Trl|Trlr|Tunl|Tpke|Upas|Vly|Vlys|Vw|Vws|Vlg|Vlgs|Vis|Wy";

// Secondary unit designators of Publication 28 (appendix C2) that take a
// number, and the number sign.
constexpr std::string_view kUnits =
    "Apartment|Apt|Building|Bldg|Department|Dept|Floor|Fl|Hangar|Hngr|Lot|Office|Ofc|Pier|Room|"
    "Rm|Slip|Space|Spc|Suite|Ste|Trailer|Trlr|Unit";

// The states, districts and territories of the USPS, and the three
// military "states".
constexpr std::string_view kStates =
    "AL|AK|AZ|AR|CA|CO|CT|DE|DC|FL|GA|HI|ID|IL|IN|IA|KS|KY|LA|ME|MD|MA|MI|MN|MS|MO|MT|NE|NV|NH|NJ|"
    "NM|NY|NC|ND|OH|OK|OR|PA|RI|SC|SD|TN|TX|UT|VT|VA|WA|WV|WI|WY|PR|GU|VI|AS|MP|AA|AE|AP|"
    "Alabama|Alaska|Arizona|Arkansas|California|Colorado|Connecticut|Delaware|Florida|Georgia|"
    "Hawaii|Idaho|Illinois|Indiana|Iowa|Kansas|Kentucky|Louisiana|Maine|Maryland|Massachusetts|"
    "Michigan|Minnesota|Mississippi|Missouri|Montana|Nebraska|Nevada|New Hampshire|New Jersey|"
    "New Mexico|New York|North Carolina|North Dakota|Ohio|Oklahoma|Oregon|Pennsylvania|"
    "Rhode Island|South Carolina|South Dakota|Tennessee|Texas|Utah|Vermont|Virginia|Washington|"
    "West Virginia|Wisconsin|Wyoming";

std::string s(std::string_view text) {
  return std::string(text);
}

// ", Suite 3400", " Apt. 12", " #4"
// ", Suite 3400", " Apt. 12", " #4", ", Fifth Floor", ", 3rd Floor"
std::string unit() {
  return R"((?:,?\s*(?:(?:(?i:)" + s(kUnits) +
         R"()\b\.?\s*#?\s*|#\s*)[A-Za-z0-9-]{1,6}\b|(?:\p{Lu}\p{Ll}+|[0-9]{1,3}(?:st|nd|rd|th))\s+(?i:floor)\b))?)";
}

// The line after the street: ", New York, NY 10118", "\nSpringfield IL
// 62704-1234", or a British town and postcode (", London SW1A 2AA").
std::string city_line() {
  return R"((?:,?\s+(?:\p{Lu}[\p{L}.'-]*\s+){0,2}\p{Lu}[\p{L}.'-]*,?\s+(?:(?:)" + s(kStates) +
         R"()\s+[0-9]{5}(?:-[0-9]{4})?|[A-Z]{1,2}[0-9][A-Z0-9]? ?[0-9][A-Z]{2})\b)?)";
}

// Capitalised street names take any suffix, in any case.
std::string capitalised_street() {
  return R"(\b[0-9]{1,6}[A-Z]?\s+(?:(?:\p{Lu}[\p{L}'-]*|[0-9]{1,3}(?:st|nd|rd|th))\.?\s+){1,4}(?i:(?:)" +
         s(kSuffixes) + R"()\b|(?:)" + s(kSuffixAbbreviations) +
         R"()\b\.?)(?:\s+(?:N|S|E|W|NE|NW|SE|SW)\b\.?)?(?:\s+[0-9]{1,4}\b)?)" + unit() +
         city_line();
}

// Lower-case names are common words too ("5 miles down the road"): only
// one or two words before a suffix that can mean nothing but a street,
// and none of them a word of running text (checked apart).
std::string lower_case_street() {
  return R"(\b[0-9]{1,6}\s+(?:\p{Ll}+\s+){1,2}(?:street|avenue|road|boulevard|lane|drive|court|terrace|parkway|place|highway|st|ave|rd|blvd|ln|dr)\b\.?)" +
         unit() + city_line();
}

// Words of running text that are no part of a street's name; the first
// fourteen end a capitalised name too ("section 5 The court").
constexpr std::array<std::string_view, 40> kRunningWords = {
    "the",   "a",    "an",   "of",    "and",  "or",    "to",   "in",   "on",    "at",
    "by",    "for",  "from", "with",  "down", "up",    "off",  "over", "into",  "onto",
    "along", "past", "each", "every", "per",  "miles", "mile", "feet", "yards", "km",
    "hours", "days", "more", "other", "new",  "old",   "main", "same", "this",  "that"};
constexpr std::size_t kArticlesAndPrepositions = 14;

// Whether a word after the house number is one of the first `count`
// running words, in lower case or with a capital first letter; a word in
// capitals is a state ("OR", "IN") or an abbreviation.
bool has_running_word(std::string_view text, Span span, std::size_t count) {
  std::string_view found = span_text(text, span);
  std::size_t at = found.find_first_of(" \t\r\n");
  while (at != std::string::npos) {
    std::size_t start = found.find_first_not_of(" \t\r\n.,", at);
    if (start == std::string::npos) break;
    std::size_t end = found.find_first_of(" \t\r\n.,", start);
    std::string word(found.substr(start, end == std::string::npos ? end : end - start));
    if (word[0] >= 'A' && word[0] <= 'Z') word[0] = static_cast<char>(word[0] - 'A' + 'a');
    auto last = kRunningWords.begin() + static_cast<std::ptrdiff_t>(count);
    if (std::find(kRunningWords.begin(), last, word) != last) return true;
    at = end;
  }
  return false;
}

// The "0 Universal" of "CC0 1.0 Universal": a house number is never the
// decimals of a number.
bool after_decimal_point(std::string_view text, Span span) {
  return span.start >= 2 && (text[span.start - 1] == '.' || text[span.start - 1] == ',') &&
         text[span.start - 2] >= '0' && text[span.start - 2] <= '9';
}

bool names_a_street(std::string_view text, Span span) {
  return !after_decimal_point(text, span) &&
         !has_running_word(text, span, kArticlesAndPrepositions);
}

bool names_a_lower_case_street(std::string_view text, Span span) {
  return !after_decimal_point(text, span) && !has_running_word(text, span, kRunningWords.size());
}

std::string po_box() {
  return R"(\b(?i:p\.?\s?o\.?\s?box|post\s+office\s+box)\s+[0-9]{1,6}\b)" + city_line();
}

// "PSC 0413, Box 8144, APO AA 42323" and "USNS Harmon, FPO AP 96541".
std::string military() {
  return R"(\b(?:(?:PSC|CMR|Unit)\s+[0-9]{1,5},?\s+Box\s+[0-9]{1,5}|(?:USNS|USS|USCGC)(?:\s+\p{Lu}[\p{L}-]+){1,2}),?\s+(?:APO|FPO|DPO)\s+A[AEP]\s+[0-9]{5}\b)";
}

// "10115 Berlin", "111 35 Stockholm", "1016 GV Amsterdam", "L-1234 Luxembourg".
std::string postcode_and_city() {
  return R"((?:[A-Z]{1,2}-)?(?:[0-9]{4} ?[A-Z]{2}|[0-9]{4,5}|[0-9]{3} [0-9]{2}|[0-9]{2}-[0-9]{3})\s+\p{Lu}[\p{L}-]+)";
}

// "8 rue de la Paix, 75002 Paris": the number first, then a French street
// word, which only a postcode and city after it make an address.
std::string french() {
  return R"(\b[0-9]{1,4}(?:bis|ter)?,?\s+(?i:rue|avenue|boulevard|bd|place|chemin|allée|impasse|quai|cours)\s+(?:[\p{L}'-]+\s+){0,4}?[\p{L}'-]+(?:,\s*|\s+))" +
         postcode_and_city();
}

// Endings of street names in the languages of Europe that put the number
// after the name.
constexpr std::string_view kStreetEndings[] = {
    "strasse", "straße", "str.", "weg",    "gasse", "platz",  "allee", "ring",
    "damm",    "tie",    "katu", "kuja",   "polku", "vej",    "gade",  "gatan",
    "vägen",   "veien",  "gata", "straat", "laan",  "gracht", "plein", "steeg"};

// "Hauptstrasse 12, 10115 Berlin", "Puruntie 82, 00710 Helsinki": the
// street must read as one by its ending, so that "Table 3, 2021 Report" is
// not taken for one.
std::string street_number_postcode() {
  return R"(\b\p{Lu}[\p{L}-]*\.?\s+[0-9]{1,4}[a-zA-Z]?,?\s+)" + postcode_and_city();
}

bool street_ending(std::string_view text, Span span) {
  std::string_view found = span_text(text, span);
  std::string street(found.substr(0, found.find_first_of(" \t\r\n")));
  for (char& c : street) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (std::string_view ending : kStreetEndings) {
    if (street.size() > ending.size() && street.ends_with(ending)) return true;
  }
  return false;
}

// "Via Roma 15, 00184 Roma", "Calle Mayor 5, 28013 Madrid": a leading
// street word, then the name.
std::string leading_street_word() {
  return R"(\b(?:Via|Viale|Piazza|Corso|Contrada|Borgo|Vicolo|Strada|Calle|Avenida|Plaza|Paseo|Camino|Ronda|Rambla|Rua|Travessa|Largo|Ulica|ul\.)(?:\s+(?:de|del|della|di|da|do|dos|la)?\s*\p{Lu}[\p{L}'-]*){1,3})"
         R"(\s+[0-9]{1,4}[a-zA-Z]?,?\s+)" +
         postcode_and_city();
}

}  // namespace

Finder address_finder() {
  return joined_finders({
      pattern_finder(capitalised_street(), names_a_street),
      pattern_finder(lower_case_street(), names_a_lower_case_street),
      pattern_finder(po_box()),
      pattern_finder(military()),
      pattern_finder(street_number_postcode(), street_ending),
      pattern_finder(leading_street_word()),
      pattern_finder(french()),
  });
}

}  // namespace qm::detect
