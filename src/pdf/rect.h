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

inline Json to_json(const Rect& rect) {
  Json out = Json::object();
  out["x"] = rect.x;
  out["y"] = rect.y;
  out["w"] = rect.w;
  out["h"] = rect.h;
  return out;
}

}  // namespace qm::pdf
