/*
 * Lists what a page draws as one flat sequence, descending into form objects. drawn_objects starts
 * a Walk with the identity matrix; Walk::object records an object and, for a form, recurses
 * through Walk::form with the form's matrix folded in. Bounds thus go from a form's space to page
 * space, and PageDevice turns them into fractions of the displayed page.
 */
#include "pdf/page_objects.h"

#include <algorithm>
#include <array>

namespace qm::pdf {
namespace {

// Forms can hold forms; a page that nests them deeper than this is not
// walked further, so a hostile file cannot exhaust the stack.
constexpr int kMaxFormDepth = 32;

struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  // This transformation followed by `then`.
  Matrix followed_by(const Matrix& then) const {
    // A point is a row vector, so the left matrix acts first: scaling by 2 followed by a shift of
    // 10 in x takes 3 to 16; the other order would give 26.
    return {a * then.a + b * then.c,          a * then.b + b * then.d,
            c * then.a + d * then.c,          c * then.b + d * then.d,
            e * then.a + f * then.c + then.e, e * then.b + f * then.d + then.f};
  }
};

// The page-space box of bounds given in a form's space.
struct Box {
  double left, bottom, right, top;
};

Box transformed(const Box& box, const Matrix& m) {
  const std::array<std::pair<double, double>, 4> corners = {
      {{box.left, box.bottom}, {box.left, box.top}, {box.right, box.bottom}, {box.right, box.top}}};
  // Starts inside out so the first corner sets all four edges. All corners are needed because a
  // rotation can make any of them the extreme.
  Box out{1e300, 1e300, -1e300, -1e300};
  for (auto [x, y] : corners) {
    double px = m.a * x + m.c * y + m.e;
    double py = m.b * x + m.d * y + m.f;
    out.left = std::min(out.left, px);
    out.right = std::max(out.right, px);
    out.bottom = std::min(out.bottom, py);
    out.top = std::max(out.top, py);
  }
  return out;
}

class Walk {
 public:
  Walk(const PdfiumApi& api, const PageDevice& device) : api_(api), device_(device) {}

  void object(FPDF_PAGEOBJECT object, const Matrix& to_page, int depth) {
    if (object == nullptr) return;
    DrawnObject drawn;
    drawn.object = object;
    drawn.kind = api_.FPDFPageObj_GetType(object);
    drawn.order = static_cast<int>(objects_.size());
    drawn.bounds = bounds_of(object, to_page);
    // The form goes in before its contents, and `order`, taken from the size beforehand, equals
    // the entry's index.
    objects_.push_back(drawn);
    if (drawn.kind == kPageObjectForm && depth < kMaxFormDepth) form(object, to_page, depth + 1);
  }

  std::vector<DrawnObject> take() { return std::move(objects_); }

 private:
  // A form's contents are placed by its own matrix, then by whatever placed the form.
  void form(FPDF_PAGEOBJECT form, const Matrix& to_page, int depth) {
    FS_MATRIX own{};
    // Without the matrix the contents cannot be placed, so they are left out; the form's own entry
    // stays.
    if (!api_.FPDFPageObj_GetMatrix(form, &own)) return;
    Matrix inner = Matrix{own.a, own.b, own.c, own.d, own.e, own.f}.followed_by(to_page);
    int count = api_.FPDFFormObj_CountObjects(form);
    for (int i = 0; i < count; ++i) {
      object(api_.FPDFFormObj_GetObject(form, static_cast<unsigned long>(i)), inner, depth);
    }
  }

  std::optional<Rect> bounds_of(FPDF_PAGEOBJECT object, const Matrix& to_page) const {
    float left = 0, bottom = 0, right = 0, top = 0;
    if (!api_.FPDFPageObj_GetBounds(object, &left, &bottom, &right, &top)) return std::nullopt;
    Box box = transformed({left, bottom, right, top}, to_page);
    return device_.displayed(api_, box.left, box.top, box.right, box.bottom);
  }

  const PdfiumApi& api_;
  const PageDevice& device_;
  std::vector<DrawnObject> objects_;
};

}  // namespace

std::vector<DrawnObject> drawn_objects(const PdfiumApi& api, const PageDevice& device) {
  Walk walk(api, device);
  int count = api.FPDFPage_CountObjects(device.page);
  for (int i = 0; i < count; ++i) walk.object(api.FPDFPage_GetObject(device.page, i), Matrix{}, 0);
  return walk.take();
}

}  // namespace qm::pdf
