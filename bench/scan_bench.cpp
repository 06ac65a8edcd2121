// Scans every page of a document for all nine kinds and five terms through
// the command path ("command"), or only extracts each page's text, the work
// a scan cannot avoid ("floor"). hyperfine runs both beside a peer built
// from pdftotext and grep: bench/scan.sh.
#include <algorithm>
#include <iostream>
#include <string>
#include <thread>

#include "commands/call_helper.h"
#include "commands/command_table.h"
#include "detect/scan.h"
#include "fixtures/pdf_writer.h"
#include "pdf/document.h"
#include "pdf/page_text.h"
#include "pdf/pdfium_search.h"
#include "platform/allocator_tuning.h"

namespace {

using namespace qm;

const char* const kLines[] = {
    "The claimant, reachable at claims.office@example.com, filed on 03/02/2026.",
    "Social Security No. 123-45-6789 was verified against the payroll record.",
    "Phone (555) 201-4477 or 555.201.4478 during business hours only.",
    "Card on file 4111 1111 1111 1111 was charged for the filing fee.",
    "Bank account No: 004471829911 received the settlement transfer.",
    "The employer's EIN is 12-3456789 according to the annual filing.",
    "Date of birth: 04/12/1987, as shown on the intake questionnaire.",
    "Mailing address 1428 Elmwood Avenue, Suite 3 was confirmed by letter.",
    "Counsel reviewed the exhibits and found no further responsive material.",
};

int make_document(const std::string& path, int pages) {
  std::vector<testing::PageSpec> layout(pages);
  for (int p = 0; p < pages; ++p) {
    for (int line = 0; line < 45; ++line) {
      layout[p].text.push_back(
          {.x = 54, .y = 740.0f - 15.0f * line, .size = 10, .text = kLines[(p + line) % 9]});
    }
  }
  testing::write_file(path, testing::build_pdf(layout));
  return 0;
}

int floor(const std::string& path) {
  auto document = pdf::Document::open(path);
  if (!document) return std::cerr << document.error() << "\n", 1;
  std::size_t characters = 0;
  for (int index = 0;; ++index) {
    auto page = document->try_load_page(index);
    if (!page) break;
    auto text = pdf::page_text(*page);
    if (!text) return std::cerr << text.error() << "\n", 1;
    characters += text->chars.size();
  }
  std::cout << characters << " characters\n";
  return 0;
}

// The floor again, on a second thread: the application always has several
// threads, and the C library's allocator works harder once a process has more
// than one.
int floor_threaded(const std::string& path) {
  int status = 0;
  std::thread([&] { status = floor(path); }).join();
  return status;
}

const std::vector<std::string> kKinds = {"ssn", "email", "phone", "card",   "account",
                                         "ein", "dob",   "date",  "address"};
const std::vector<std::string> kTerms = {"settlement", "exhibit", "re:payroll\\s+record", "Counsel",
                                         "filing fee"};

// The scan alone, without the dispatcher and the JSON answer.
int direct(const std::string& path) {
  auto hits = detect::scan(path, kKinds, kTerms);
  if (!hits) return std::cerr << hits.error() << "\n", 1;
  std::cout << hits->size() << " hits\n";
  return 0;
}

int command(const std::string& path) {
  commands::Dispatcher dispatcher(commands::command_table(), 1);
  Json args = Json::object();
  args["path"] = path;
  args["kinds"] = kKinds;
  args["terms"] = kTerms;
  auto answer = testing::call(dispatcher, "scan", args);
  if (!answer) return std::cerr << answer.error() << "\n", 1;
  std::cout << std::get<commands::JsonText>(*answer).text.size() << " bytes of hits\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // As the application does at start.
  platform::tune_allocator_for_page_work();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "make-document")
    return make_document(args[1], std::stoi(args[2]));
  const std::vector<std::string> modes = {"command", "direct", "floor", "floor-threaded"};
  if (args.size() != 2 || std::find(modes.begin(), modes.end(), args[0]) == modes.end()) {
    std::cerr << "usage: scan_bench make-document FILE PAGES | command|direct|floor|floor-threaded "
                 "FILE\n";
    return 2;
  }
  if (auto ready = pdf::init_pdfium(); !ready) return std::cerr << ready.error() << "\n", 1;
  if (args[0] == "command") return command(args[1]);
  if (args[0] == "direct") return direct(args[1]);
  return args[0] == "floor" ? floor(args[1]) : floor_threaded(args[1]);
}
