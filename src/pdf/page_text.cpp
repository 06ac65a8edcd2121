#include "pdf/page_text.h"

#include <algorithm>
#include <cstdlib>

#include "pdf/engine_error.h"
#include "pdf/handles.h"
#include "pdf/render.h"
#include "util/unicode.h"

namespace qm::pdf {
namespace {

constexpr float kDeviceUnitsPerPoint = 20.0f;

bool is_scalar_value(char32_t c) {
  return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// The virtual device the character boxes are measured on.
struct Device {
  int width;
  int height;
  float page_width;
  float page_height;
};

// The box of character `index` in normalised coordinates, if it has a usable one.
std::optional<Rect> char_box(const EngineApi& api, FPDF_PAGE page, FPDF_TEXTPAGE text, int index,
                             const Device& device) {
  FS_RECTF loose{};
  if (!api.FPDFText_GetLooseCharBox(text, index, &loose)) return std::nullopt;

  double left = std::min(loose.left, loose.right);
  double right = std::max(loose.left, loose.right);
  double top = std::max(loose.top, loose.bottom);
  double bottom = std::min(loose.top, loose.bottom);

  int ax = 0, ay = 0, bx = 0, by = 0;
  if (!api.FPDF_PageToDevice(page, 0, 0, device.width, device.height, 0, left, top, &ax, &ay) ||
      !api.FPDF_PageToDevice(page, 0, 0, device.width, device.height, 0, right, bottom, &bx, &by)) {
    return std::nullopt;
  }

  float full_width = device.page_width * kDeviceUnitsPerPoint;
  float full_height = device.page_height * kDeviceUnitsPerPoint;
  float w = static_cast<float>(std::abs(ax - bx)) / full_width;
  float h = static_cast<float>(std::abs(ay - by)) / full_height;
  if (!(w > 0 && h > 0)) return std::nullopt;
  return Rect{static_cast<float>(std::min(ax, bx)) / full_width,
              static_cast<float>(std::min(ay, by)) / full_height, w, h};
}

}  // namespace

Result<PageText> page_text(const Page& page) {
  const Engine& pdf = engine();
  TextPageHandle text(pdf.call(&EngineApi::FPDFText_LoadPage, page.handle()));
  if (!text) return fail(describe(EngineErrorKind::TextLayer));

  Device device{};
  device.page_width = page.width();
  device.page_height = page.height();
  device.width = round_to_int(device.page_width * kDeviceUnitsPerPoint);
  device.height = round_to_int(device.page_height * kDeviceUnitsPerPoint);

  PageText result;
  pdf.locked([&](const EngineApi& api) {
    int count = api.FPDFText_CountChars(text.get());
    result.chars.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
    result.text.reserve(result.chars.capacity());
    for (int i = 0; i < count; ++i) {
      char32_t c = api.FPDFText_GetUnicode(text.get(), i);
      if (!is_scalar_value(c)) continue;

      TextChar entry;
      entry.offset = result.text.size();
      if (!is_white_space(c)) {
        if (auto box = char_box(api, page.handle(), text.get(), i, device)) {
          entry.has_box = true;
          entry.box = *box;
        }
      }
      result.chars.push_back(entry);
      append_utf8(result.text, c);
    }
  });
  return result;
}

std::span<const TextChar> chars_in(const PageText& text, std::size_t start, std::size_t end) {
  // Characters are stored in offset order, so the range is one contiguous run.
  auto by_offset = [](const TextChar& c, std::size_t at) { return c.offset < at; };
  auto first = std::lower_bound(text.chars.begin(), text.chars.end(), start, by_offset);
  auto last = std::lower_bound(first, text.chars.end(), end, by_offset);
  return {first, last};
}

std::optional<Rect> word_rect(const PageText& text, std::size_t start, std::size_t end) {
  std::optional<Rect> result;
  for (const TextChar& c : chars_in(text, start, end)) {
    if (c.has_box) result = result ? unite(*result, c.box) : c.box;
  }
  return result;
}

}  // namespace qm::pdf
