/*
 * Builds a small fictional PDF in memory through the engine and writes it to the temporary folder.
 * A table gives each page's size and lines; each line becomes a positioned text object, the page's
 * content is generated, and the finished document is saved to bytes. The file is replaced only
 * after all of that has succeeded, so a failed build leaves an earlier sample untouched.
 */
#include "pdf/sample_document.h"

#include <string_view>
#include <vector>

#include "pdf/handles.h"
#include "pdf/pdfium_error.h"
#include "pdf/save.h"
#include "platform/known_folders.h"
#include "util/atomic_file.h"
#include "util/unicode.h"

namespace qm::pdf {
namespace {

// A line's place in `slots` sets both its height on the page and its font, so inserting or
// removing an entry moves the lines after it.
struct SamplePage {
  float width;
  float height;
  std::vector<std::string_view> slots;  // "" keeps an empty line
};

// Every person, number and address here is invented.
const SamplePage kPages[] = {
    {612,
     792,
     {"CONFIDENTIAL - SAMPLE DOCUMENT (all details are fictional)", "",
      "Re: Claim of Robin K. Hartwell v. Bramblecote Freight LLC", "",
      "Claimant: Robin K. Hartwell", "Date of birth: 04/12/1987", "Social Security No. 123-45-6789",
      "Email: robin.hartwell@example.com    Phone: (555) 201-4477",
      "Home address: 1428 Elmwood Avenue, Suite 3", "Bank account No: 004471829911",
      "Card on file: 4111 1111 1111 1111", "",
      "Counsel notes (privileged): settlement authority up to the policy limit.",
      "The employer's EIN is 12-3456789. Incident reported on 03/02/2026."}},
    {792,
     612,
     {"Exhibit B - Payroll summary (landscape page)", "",
      "Employee: Robin K. Hartwell    SSN 123-45-6789",
      "Pay period ending 03/15/2026    Net pay: $2,140.18"}},
};

constexpr float kFontSize = 12;
constexpr float kLeft = 72;
constexpr float kTop = 72;
// Distance between baselines; it must stay above the font size or lines would run into each other.
constexpr float kLineStep = 22;

// Places one line with its baseline starting at (kLeft, `baseline`). Until the page takes the text
// object, the handle owns it, so a failure on the way frees it.
Result<void> add_line(FPDF_DOCUMENT document, FPDF_PAGE page, FPDF_FONT font, std::string_view text,
                      float baseline) {
  const Pdfium& pdf = pdfium();
  PageObjectHandle object(
      pdf.call(&PdfiumApi::FPDFPageObj_CreateTextObj, document, font, kFontSize));
  if (!object || !pdf.call(&PdfiumApi::FPDFText_SetText, object.get(), utf16_units(text).data())) {
    return fail(describe(PdfiumErrorKind::TextPlacement));
  }
  // The matrix is the identity plus a shift: the text keeps its size and only moves.
  pdf.call(&PdfiumApi::FPDFPageObj_Transform, object.get(), 1.0, 0.0, 0.0, 1.0,
           static_cast<double>(kLeft), static_cast<double>(baseline));
  // The page owns the object from here on; without release() the handle would destroy it while the
  // page still refers to it.
  pdf.call(&PdfiumApi::FPDFPage_InsertObject, page, object.release());
  return {};
}

Result<std::string> build_sample() {
  const Pdfium& pdf = pdfium();
  DocumentHandle document(pdf.call(&PdfiumApi::FPDF_CreateNewDocument));
  if (!document) return fail(describe(PdfiumErrorKind::DocumentCreation));
  // Declared after the document, so the fonts are released before it on every return.
  FontHandle regular(pdf.call(&PdfiumApi::FPDFText_LoadStandardFont, document.get(), "Helvetica"));
  FontHandle bold(
      pdf.call(&PdfiumApi::FPDFText_LoadStandardFont, document.get(), "Helvetica-Bold"));
  if (!regular || !bold) return fail(describe(PdfiumErrorKind::FontLoading));

  int index = 0;
  for (const SamplePage& layout : kPages) {
    PageHandle page(pdf.call(&PdfiumApi::FPDFPage_New, document.get(), index++,
                             static_cast<double>(layout.width),
                             static_cast<double>(layout.height)));
    if (!page) return fail(describe(PdfiumErrorKind::PageCreation));
    for (std::size_t slot = 0; slot < layout.slots.size(); ++slot) {
      // Skipped lines still advance `slot`, which is what leaves the gap.
      if (layout.slots[slot].empty()) continue;
      // PDF coordinates grow upwards from the bottom edge, so later lines get smaller values: on
      // the 792-high page slot 0 sits at 720 and slot 2 at 676.
      float baseline = layout.height - kTop - kLineStep * static_cast<float>(slot);
      // The first line of each page is its heading.
      FPDF_FONT font = slot == 0 ? bold.get() : regular.get();
      if (auto added = add_line(document.get(), page.get(), font, layout.slots[slot], baseline);
          !added) {
        return fail(added.error());
      }
    }
    // Writes the inserted objects into the page's content; without this the saved page would lack
    // them. It must come before the page handle closes.
    if (!pdf.call(&PdfiumApi::FPDFPage_GenerateContent, page.get())) {
      return fail(describe(PdfiumErrorKind::CallFailed));
    }
  }
  return save_document(document.get());
}

}  // namespace

std::filesystem::path sample_document_path() {
  return platform::temporary_folder() / "Quillmarch sample.pdf";
}

Result<std::string> write_sample_document() {
  auto bytes = build_sample();
  // Engine reasons are fragments and get a sentence around them, while an error from writing the
  // file is passed on as it stands.
  if (!bytes) return fail("Could not create the sample document (" + bytes.error() + ").");
  auto path = sample_document_path();
  if (auto written = replace_file_atomically(path, *bytes); !written) return fail(written.error());
  return path.string();
}

}  // namespace qm::pdf
