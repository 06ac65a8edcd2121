#pragma once

#include <filesystem>
#include <string>

namespace qm::testing {

// A PDF of `sound_pages` sound pages and then one whose page names itself
// as its /Parent. Opening, reading and rendering it work; copying the last
// page into another document never ends inside the engine. Made with qpdf
// from a sound PDF.
std::string write_page_tree_loop(const std::filesystem::path& path, int sound_pages = 0);

// A sound PDF of `pages` text pages, each saying which page it is.
std::string write_text_pages(const std::filesystem::path& path, int pages);

}  // namespace qm::testing
