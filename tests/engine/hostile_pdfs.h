#pragma once

#include <filesystem>
#include <string>

namespace qm::testing {

// A one-page PDF whose page names itself as its /Parent. Opening, reading
// and rendering it work; copying its page into another document never ends
// inside the engine. Made with qpdf from a sound one-page PDF.
std::string write_page_tree_loop(const std::filesystem::path& path);

// A sound PDF of `pages` text pages, each saying which page it is.
std::string write_text_pages(const std::filesystem::path& path, int pages);

}  // namespace qm::testing
