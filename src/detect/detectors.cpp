/*
 * Pairs each kind's finder with its confidence in one table, built on the first call and then
 * shared.
 */
#include "detect/detectors.h"

#include "detect/kind_finders.h"

namespace qm::detect {
namespace {

std::vector<Detector> build_table() {
  // A row that stops early keeps the defaults, MisreadDigits::Skip and a null prepare, as "email"
  // does.
  return {
      {"ssn", taxpayer_id_finder(), 0.95f, MisreadDigits::Read},
      {"email", email_finder(), 0.99f},
      {"phone", phone_finder(), 0.85f, MisreadDigits::Read, prepare_phone_numbers},
      {"card", card_finder(), 0.9f, MisreadDigits::Read},
      {"account", account_finder(), 0.8f, MisreadDigits::Read},
      {"ein", employer_id_finder(), 0.6f, MisreadDigits::Read},
      {"dob", date_of_birth_finder(), 0.9f},
      {"date", date_finder(), 0.4f},
      {"address", address_finder(), 0.75f},
      {"ip", ip_finder(), 0.85f},
      {"id_number", id_number_finder(), 0.8f},
  };
}

}  // namespace

const std::vector<Detector>& detector_table() {
  // Callers may keep the reference: the table lives until program exit.
  static const std::vector<Detector> table = build_table();
  return table;
}

}  // namespace qm::detect
