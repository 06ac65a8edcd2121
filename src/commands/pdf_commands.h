#pragma once

#include <vector>

#include "commands/dispatcher.h"

namespace qm::commands {

// doc_info, page_image, page_words, scan, sample_pdf and stamp_cover: each runs the
// engine op of its name with the call's arguments as they came, on the
// worker pool, and answers what the op answers: page_image its JPEG bytes,
// scan its hits as JSON text, the others the op's value. page_words and
// scan send the op's progress as "ocr-progress" events. (`produce` is in
// produce_command.h.)
std::vector<Command> pdf_commands();

}  // namespace qm::commands
