#pragma once

#include "engine/engine_ops.h"

// The pieces of a production that engines build when it runs on all of
// them (see produce_on_engines.h). The app plans, numbers and orders; every
// step that reads or writes a PDF is one of these.
namespace qm::engine {

// {job, folder_name} → the plan: each source counted and fingerprinted, and
// each produced file's name.
Result<OpOutput> run_produce_plan(const OpInput& input, OpContext& context);

// {job, batch: {doc, sha256, pages, first, end, number, scratch, output}} → builds
// pages [first, end) of document `doc` (whose counted bytes have `sha256`
// and `pages` pages), numbered from `number`, into a PDF written at
// `scratch`; answers {rows, hidden}: the redaction log's lines and what
// each flattened page hides. Progress after every page, with the event
// {index, note}. The scratch file failing to be written is told as the
// produced file `output` failing to be written.
Result<OpOutput> run_produce_pages(const OpInput& input, OpContext& context);

// {job, document: {doc, pages, parts, folder, name}} → appends the batches
// at `parts` in order, scrubs the result and writes it as a new file `name`.pdf
// in `folder`; answers {path, sha256, source_strings}.
Result<OpOutput> run_produce_document(const OpInput& input, OpContext& context);

// {file: expected file, part: {first, end, whole_file}} → runs that part
// of the check of a produced file; answers its verdict. Progress after
// every page.
Result<OpOutput> run_verify_part(const OpInput& input, OpContext& context);

}  // namespace qm::engine
