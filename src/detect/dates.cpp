#include <string>

#include "detect/kind_finders.h"

namespace qm::detect {
namespace {

// Each name in title case and in capitals. Lower-case names are left out
// on purpose: "may" and "mar" are ordinary words in running text.
std::string names(std::initializer_list<std::string_view> list) {
  std::string out = "(?:";
  for (std::string_view name : list) {
    std::string capitals(name);
    for (char& c : capitals) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (out.size() > 3) out += '|';
    out += std::string(name) + '|' + capitals;
  }
  return out + ")";
}

// The date grammar shared by all dates and dates of birth: ISO 8601 dates
// and date-times, numeric month-first and day-first dates, and dates with
// a month name or abbreviation, with or without weekday, ordinal and year.
// A year alone, or a month and day that cannot exist, is no date.
std::string date_grammar() {
  std::string month =
      names({"January",   "February", "March",    "April",    "May", "June", "July", "August",
             "September", "October",  "November", "December", "Jan", "Feb",  "Mar",  "Apr",
             "Jun",       "Jul",      "Aug",      "Sept",     "Sep", "Oct",  "Nov",  "Dec"}) +
      R"(\b\.?)";
  std::string weekday =
      "(?:" +
      names({"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday", "Mon",
             "Tues", "Tue", "Wed", "Thurs", "Thur", "Thu", "Fri", "Sat", "Sun"}) +
      R"(\b\.?,?\s+)?)";
  std::string day = R"((?:0?[1-9]|[12][0-9]|3[01])(?:st|nd|rd|th)?\b)";
  std::string year = R"((?:1[6-9]|20)[0-9]{2}\b)";
  std::string mm = R"((?:0?[1-9]|1[0-2]))";
  std::string dd = R"((?:0?[1-9]|[12][0-9]|3[01]))";
  std::string zone = R"((?:\s?(?:Z|[+-][0-9]{2}(?::?[0-9]{2})?|UTC|GMT)\b)?)";
  std::string clock =
      R"([0-9]{1,2}:[0-9]{2}(?::[0-9]{2}(?:[.,][0-9]+)?)?(?:\s?[AaPp]\.?[Mm]\b\.?)?)" + zone;
  std::string iso =
      R"(\b(?:1[6-9]|20)[0-9]{2}-(?:0[1-9]|1[0-2])-(?:0[1-9]|[12][0-9]|3[01]))" +
      std::string(
          R"((?:T[0-9]{2}:[0-9]{2}(?::[0-9]{2}(?:[.,][0-9]+)?)?(?:Z|[+-][0-9]{2}(?::?[0-9]{2})?)?)") +
      R"(|\b(?:[ ][0-9]{2}:[0-9]{2}(?::[0-9]{2}(?:[.,][0-9]+)?)?)" + zone + ")?)";
  std::string slashed_iso =
      R"(\b(?:1[6-9]|20)[0-9]{2}[/.](?:0?[1-9]|1[0-2])[/.](?:0?[1-9]|[12][0-9]|3[01])\b)";
  std::string month_first = R"(\b)" + mm + "[/-]" + dd + "[/-]" + year + R"(|\b)" + mm + "/" + dd +
                            R"(/[0-9]{2}\b|\b)" + mm + R"(\.)" + dd + R"(\.)" + year;
  std::string day_first = R"(\b(?:1[3-9]|2[0-9]|3[01])[/-])" + mm + "[/-](?:" + year +
                          R"(|[0-9]{2}\b))" + R"(|\b)" + dd + R"(\.)" + mm + R"(\.)" + year;
  std::string named_month_first = R"(\b)" + weekday + month + R"(\s+)" + day + R"((?:,?\s+)" +
                                  year + ")?(?:,?\\s+(?:at\\s+)?" + clock + ")?";
  std::string named_day_first = R"(\b)" + weekday + day + R"((?:\s+of)?[\s-]+)" + month +
                                R"((?:,?[\s-]+(?:)" + year + R"(|[0-9]{2}\b))?(?:,?\s+)" + clock +
                                ")?";
  std::string month_and_year = R"(\b)" + month + R"(,?\s+)" + year;
  return "(?:" + iso + "|" + slashed_iso + "|" + month_first + "|" + day_first + "|" +
         named_month_first + "|" + named_day_first + "|" + month_and_year + ")";
}

}  // namespace

Finder date_finder() {
  return pattern_finder(date_grammar());
}

Finder date_of_birth_finder() {
  return pattern_finder(
      R"((?i:\b(?:(?:dob|date\s+of\s+birth|birth\s*(?:date|day)|born(?:\s+on)?)\b|d\.o\.b\b)\.?\s*[:\-]?\s*)()" +
      date_grammar() + ")");
}

}  // namespace qm::detect
