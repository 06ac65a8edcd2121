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

std::string write_page_tree_loop(const std::filesystem::path& path) {
  auto sound = path.string() + ".sound.pdf";
  auto qdf = path.string() + ".qdf";
  write_text_pages(sound, 1);
  auto expanded = run_process({"qpdf", "--qdf", "--object-streams=disable", sound, qdf});
  if (expanded.exit_code != 0) return {};

  // In QDF form the page is the only object with a /Parent; "page 1: N 0 R"
  // names it.
  auto pages = run_process({"qpdf", "--show-pages", qdf});
  std::smatch page;
  if (!std::regex_search(pages.out, page, std::regex(R"(page 1: (\d+) 0 R)"))) return {};
  std::string text = std::regex_replace(read_text(qdf), std::regex(R"(/Parent \d+ 0 R)"),
                                        "/Parent " + page[1].str() + " 0 R");
  write_file(qdf, text);

  auto fixed = run_process({"fix-qdf", qdf});
  if (fixed.exit_code != 0) return {};
  write_file(path, fixed.out);
  return path.string();
}

}  // namespace qm::testing
