#pragma once

#include <span>
#include <string_view>

#include "util/error.h"
#include "util/json.h"
#include "util/result.h"
#include "util/work_context.h"

// The steps a production is made of: every one that reads or writes a PDF.
// The production (production.h) plans, numbers and orders them, and a
// runner (runner.h) runs each wherever it runs steps; the step's own work
// is written once, here.
//
//   produce_plan      {job, folder_name, out_dir}
//                     → the plan: each source counted and fingerprinted,
//                       and each produced file's name
//   produce_pages     {job, batch: {sha256, pages, first, end, number, scratch, output}}
//                     → {rows, hidden}: builds pages [first, end) of the
//                       job's one document (whose counted bytes have
//                       `sha256` and `pages` pages), numbered from
//                       `number`, into a PDF written at `scratch`, with the
//                       redaction log's lines and what each flattened page
//                       hides. Progress {index, note} after every page. The
//                       scratch file failing to be written is told as the
//                       produced file `output` failing to be written.
//   produce_document  {job, document: {parts, folder, name}}
//                     → {path, sha256, source_strings}: joins the batches at
//                       `parts` in order, scrubs the result and writes it as
//                       a new file `name`.pdf in `folder`
//   verify_part       {file, part} → that part's verdict on a produced file;
//                       progress after every page
//   write_load_files  {job, folder, report} → where the load files are, or
//                       null when the job asks for none; progress after
//                       every page read
//   find_repeats      {job} → {repeats}: the places where a string the
//                       job boxes is left readable (repeats.h), at most
//                       kRepeatsListed, for the page to show
//
// `job` is the job as read_job reads it; the page steps get only their
// document's part of it (job_part). Paths travel as path_to_json writes them.
namespace qm::produce {

inline constexpr std::string_view kPlanStep = "produce_plan";
inline constexpr std::string_view kPagesStep = "produce_pages";
inline constexpr std::string_view kDocumentStep = "produce_document";
inline constexpr std::string_view kVerifyStep = "verify_part";
inline constexpr std::string_view kLoadFilesStep = "write_load_files";
inline constexpr std::string_view kRepeatsStep = "find_repeats";

using StepHandler = Outcome<Json> (*)(const Json& args, WorkContext& context);

struct Step {
  std::string_view name;
  StepHandler run;
};

std::span<const Step> production_steps();

// The step of that name, or nullptr.
const Step* find_step(std::string_view name);

}  // namespace qm::produce
