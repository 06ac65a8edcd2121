#pragma once

#include "util/json.h"

namespace qm::pdf {

// A rectangle in normalised page coordinates: fractions of the page as
// displayed, origin top-left, y downwards.
struct Rect {
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;
};

// The smallest rectangle that contains both.
inline Rect unite(const Rect& a, const Rect& b) {
  float left = a.x < b.x ? a.x : b.x;
  float top = a.y < b.y ? a.y : b.y;
  float right = a.x + a.w > b.x + b.w ? a.x + a.w : b.x + b.w;
  float bottom = a.y + a.h > b.y + b.h ? a.y + a.h : b.y + b.h;
  return {left, top, right - left, bottom - top};
}

// Whether the two share some area (touching edges do not count).
inline bool overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

inline Json to_json(const Rect& rect) {
  Json out = json_object(4);
  out["x"] = rect.x;
  out["y"] = rect.y;
  out["w"] = rect.w;
  out["h"] = rect.h;
  return out;
}

}  // namespace qm::pdf
