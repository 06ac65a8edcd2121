// A filled tax form: pages of printed labels beside hundreds of filled text
// fields, a few combo boxes and checkboxes and a comment, made by "make";
// "scan" times the scan of all nine kinds over it in this process, the
// median of several runs. bench/form_scan.sh runs both.
#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "detect/scan.h"
#include "fixtures/pdf_writer.h"
#include "pdf/pdfium_search.h"
#include "platform/allocator_tuning.h"

namespace {

using namespace qm;
using testing::AnnotationKind;

// What a form's fields hold, in turn: names, numbers, amounts, dates.
const char* const kValues[] = {
    "Maria Lopez", "123-45-6789", "1428 Elmwood Avenue", "Springfield, IL 62704",  "48,250.00",
    "04/12/1987",  "12-3456789",  "(217) 555-0142",      "mara.lopez@example.org", "1,024.00",
};

// Lays the fields out row by row in two columns, each with its label to the left, and repeats that
// grid on every page; only the values shift from page to page.
int make_form(const std::string& path, int pages, int fields_per_page, float font_size) {
  std::vector<testing::PageSpec> layout(static_cast<std::size_t>(pages));
  int columns = 2;
  // Rounds up so that an odd last field gets a row of its own: 5 fields give (5 + 1) / 2 = 3 rows.
  // The lower bound of 1 keeps zero fields from dividing by zero on the next line.
  int rows = std::max(1, (fields_per_page + columns - 1) / columns);
  float row_height = 700.0f / static_cast<float>(rows);
  for (int p = 0; p < pages; ++p) {
    testing::PageSpec& page = layout[static_cast<std::size_t>(p)];
    page.text.push_back(
        {.x = 36, .y = 760, .size = 14, .text = "Form 1040 U.S. Individual Return"});
    for (int f = 0; f < fields_per_page; ++f) {
      int row = f / columns, column = f % columns;
      float x = 36 + 280.0f * static_cast<float>(column);
      // PDF coordinates grow upwards, so later rows get smaller y. With 100 fields there are 50
      // rows of 14 points: row 0 stands at 726 and row 49 at 40, just above the comment box, whose
      // top is 34.
      float y = 740 - row_height * static_cast<float>(row + 1);
      float label_size = std::clamp(row_height * 0.4f, 2.0f, 8.0f);
      page.text.push_back(
          {.x = x, .y = y + 2, .size = label_size, .text = "Line " + std::to_string(f + 1)});
      testing::Annotation field;
      // In each run of 25 fields, index 7 is a combo box and index 9 a checkbox, so 100 fields
      // hold 4 of each and 92 text fields.
      field.kind = f % 25 == 7   ? AnnotationKind::ComboBox
                   : f % 25 == 9 ? AnnotationKind::Checkbox
                                 : AnnotationKind::TextField;
      // One point less than the row leaves a gap between neighbouring boxes; the minimum of 2
      // keeps a box from vanishing when many fields squeeze the rows.
      field.box = {x + 40, y, x + 270, y + std::max(row_height - 1, 2.0f)};
      // Adding the page number starts each page one value further on: field 0 holds the first
      // value on page 0 and the second on page 1. The 10 must match the length of kValues.
      field.value = field.kind == AnnotationKind::Checkbox ? "Yes" : kValues[(p + f) % 10];
      // A size of zero or less means fitted to the row: a 14-point row gives 8.4 points.
      field.font_size = font_size > 0 ? font_size : std::clamp(row_height * 0.6f, 2.0f, 10.0f);
      page.annotations.push_back(field);
    }
    page.annotations.push_back({.kind = AnnotationKind::FreeText,
                                .box = {36, 20, 576, 34},
                                .value = "Preparer: call (217) 555-0199",
                                .font_size = 9});
  }
  testing::write_file(path, testing::build_pdf(layout));
  return 0;
}

const std::vector<std::string> kKinds = {"ssn", "email", "phone", "card",   "account",
                                         "ein", "dob",   "date",  "address"};

// The clock covers the whole scan call, which gets only the path, so reading the file counts in
// every run. At least one repeat is needed, since the results are indexed afterwards.
int time_scan(const std::string& path, int repeats) {
  std::vector<double> seconds;
  std::size_t hits = 0;
  for (int run = 0; run < repeats; ++run) {
    auto start = std::chrono::steady_clock::now();
    auto found = detect::scan(path, kKinds, {});
    auto end = std::chrono::steady_clock::now();
    if (!found) return std::cerr << found.error() << "\n", 1;
    // Overwritten by each run, so the printed count is that of the last run and not a sum.
    hits = found->size();
    seconds.push_back(std::chrono::duration<double>(end - start).count());
  }
  // Sorting puts the minimum in front and the median at size / 2: index 2 of 5 runs, and for an
  // even number the upper of the middle two.
  std::ranges::sort(seconds);
  std::cout << hits << " hits, median " << seconds[seconds.size() / 2] * 1000 << " ms of "
            << repeats << " runs (min " << seconds.front() * 1000 << " ms)\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // As the application does at start.
  platform::tune_allocator_for_page_work();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 4 && args[0] == "make") {
    float font_size = args.size() >= 5 ? std::stof(args[4]) : 0;
    return make_form(args[1], std::stoi(args[2]), std::stoi(args[3]), font_size);
  }
  if (args.size() >= 2 && args[0] == "scan") {
    // Only the scan needs the engine; "make" has returned by now and writes its file without it.
    if (auto ready = pdf::init_pdfium(); !ready) return std::cerr << ready.error() << "\n", 1;
    return time_scan(args[1], args.size() >= 3 ? std::stoi(args[2]) : 5);
  }
  std::cerr << "usage: form_scan_bench make FILE PAGES FIELDS_PER_PAGE [FONT_SIZE]\n"
               "       form_scan_bench scan FILE [REPEATS]\n";
  return 2;
}
