#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

#include "engine/protocol.h"
#include "util/args.h"
#include "util/json.h"
#include "util/result.h"

namespace qm::engine {

// What an op sees of the request it serves besides its arguments. The
// engine looks for the app's cancel message at each progress(), so work
// that can stop checks the stop token between pages.
using OpContext = WorkContext;

struct OpInput {
  Args args;                           // the request's "args", read as the command layer reads them
  std::span<const std::uint8_t> body;  // the request's raw bytes
};

// An op's answer: the answer frame's "ok" value and body.
struct OpOutput {
  Json value;
  std::vector<std::uint8_t> body;
};

using OpHandler = Outcome<OpOutput> (*)(const OpInput& input, OpContext& context);

struct Op {
  std::string_view name;
  OpHandler run;
};

// Every op an engine serves; a new kind of work is one more entry.
//
//   doc_info    {path}                 → the document's info object
//   page_image  {path, page, width}    → null, body: the page as a JPEG
//   page_words  {path, page, ocr?, language?}
//                                      → the page's words, read by the
//                                        recogniser when it has no text layer
//   scan        {path, kinds, terms, ocr?, language?, pages?}
//                                      → null, body: the hits as JSON text
//   (both report {path, page, pages} after each scanned page they read:
//   the count read so far and how many the request reads)
//   sample_pdf  {}                     → the sample document's path
//   stamp_cover {path, bates, number, stamp_margin}
//                                      → {number: [page...], legend: [page...]},
//                                        the pages whose own ink a stamp
//                                        would cover (produce/stamp_cover.h)
//   produce_plan, produce_pages, produce_document, verify_part,
//   write_load_files, find_repeats
//                                      → a production's steps, as
//                                        produce/production_steps.h
//                                        describes them
//
// Pages are zero-based in arguments, as the page sends them.
std::span<const Op> engine_ops();

const Op* find_op(std::string_view name);

}  // namespace qm::engine
