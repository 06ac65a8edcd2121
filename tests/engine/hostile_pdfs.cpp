/*
 * Writes PDF files for the engine tests, both sound ones and one whose page tree loops. The loop
 * is made by expanding a sound file into editable text with qpdf, changing one reference and
 * having fix-qdf repair the file's bookkeeping. If a tool fails or the page is not found, the path
 * comes back empty.
 */
#include "engine/hostile_pdfs.h"

#include <fstream>
#include <regex>
#include <sstream>

#include "fixtures/pdf_writer.h"
#include "fixtures/process.h"

namespace qm::testing {
namespace {

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string write_text_pages(const std::filesystem::path& path, int pages) {
  std::vector<PageSpec> layout(static_cast<std::size_t>(pages));
  for (int i = 0; i < pages; ++i) layout[i].text = {{.text = "Page " + std::to_string(i + 1)}};
  write_file(path, build_pdf(layout));
  return path.string();
}

std::string write_page_tree_loop(const std::filesystem::path& path, int sound_pages) {
  auto sound = path.string() + ".sound.pdf";
  auto qdf = path.string() + ".qdf";
  // One page more than asked for is written, and that last page becomes the looping one. With no
  // sound pages the loop is page 0.
  write_text_pages(sound, sound_pages + 1);
  auto expanded = run_process({"qpdf", "--qdf", "--object-streams=disable", sound, qdf});
  if (expanded.exit_code != 0) return {};

  // "page K: N 0 R" names each page's object; the last one's /Parent, the
  // first after its "N 0 obj", becomes itself.
  auto pages = run_process({"qpdf", "--show-pages", qdf});
  std::string last_page;
  const std::regex page_line(R"(page \d+: (\d+) 0 R)");
  for (auto it = std::sregex_iterator(pages.out.begin(), pages.out.end(), page_line);
       it != std::sregex_iterator(); ++it) {
    // Each match overwrites the one before, so the object number of the last page remains.
    last_page = (*it)[1].str();
  }
  if (last_page.empty()) return {};
  std::string text = read_text(qdf);
  // The leading newline keeps object 3 from matching inside "13 0 obj".
  auto object = text.find("\n" + last_page + " 0 obj");
  if (object == std::string::npos) return {};
  std::string tail = text.substr(object);
  // Only the text from the page's object onwards is searched, and only its first match is changed.
  // If the last page is object 5, "/Parent 2 0 R" becomes "/Parent 5 0 R".
  text = text.substr(0, object) + std::regex_replace(tail, std::regex(R"(/Parent \d+ 0 R)"),
                                                     "/Parent " + last_page + " 0 R",
                                                     std::regex_constants::format_first_only);
  write_file(qdf, text);

  // The edit may change the file's length and so shift the offsets in its cross-reference table.
  // fix-qdf recomputes them and prints the result, which is written to the path.
  auto fixed = run_process({"fix-qdf", qdf});
  if (fixed.exit_code != 0) return {};
  write_file(path, fixed.out);
  return path.string();
}

}  // namespace qm::testing
