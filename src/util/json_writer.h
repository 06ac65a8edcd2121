#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Writes compact JSON text straight into a string, in the same form
// `to_compact` gives for the same values. For answers with many thousands of
// entries, where building a document tree first would cost more than the
// work behind them.
class JsonWriter {
 public:
  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  void key(std::string_view name);
  void value(std::string_view text);
  void value(std::int64_t number);
  void value(float number);

  std::string take() { return std::move(out_); }

 private:
  void separate();

  std::string out_;
  std::vector<bool> has_items_;  // one entry per open object or array
  bool after_key_ = false;
};

// Appends `text` as a JSON string literal.
void append_json_string(std::string& out, std::string_view text);

// Appends the shortest decimal form that reads back as `number`, laid out as
// `to_compact` lays out floats ("1.0", "0.25", "1e-05"); NaN and infinities as null.
void append_json_float(std::string& out, float number);

}  // namespace qm
