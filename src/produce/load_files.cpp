/*
 * Gives a production its load files by reading back the text of each produced PDF and listing the
 * results. check_load_files judges the job alone, so it can run before anything is on the disk;
 * add_load_files repeats it, then walks report.files in order, writing one text file and filling
 * one record per entry. The DAT and OPT come last because they need the full set of records.
 * job.docs and report.files are matched by index, so both must stand in the same order.
 */
#include "produce/load_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "pdf/document.h"
#include "pdf/page_text.h"
#include "produce/load_file_formats.h"
#include "produce/naming.h"
#include "produce/new_file.h"
#include "produce/sources.h"
#include "util/file_gate.h"
#include "util/os_error.h"
#include "util/path_name.h"
#include "util/unicode.h"

namespace qm::produce {
namespace {

constexpr std::string_view kDataFolder = "DATA";
constexpr std::string_view kTextFolder = "TEXT";
constexpr char kPageBreak = '\f';

std::string text_of(const std::filesystem::path& path) {
  return valid_utf8(path.string());
}

std::string cannot_list(std::string_view what, std::string_view value) {
  return "Load files cannot list " + std::string(what) + " \"" + valid_utf8(value) +
         "\": the OPT file has no way to hold a comma or a line break.";
}

// With a gate set, a result other than 0 is an error number and fails the step. Without one, a
// folder that already exists counts as success.
Result<void> make_folder(const std::filesystem::path& path) {
  if (FileGate* gate = file_gate()) {
    int error = gate->make_folder(path);
    if (error == 0) return {};
    return fail("Cannot create the folder " + text_of(path) + ": " + os_error_text(error));
  }
  if (::mkdir(path.c_str(), 0777) == 0) return {};
  // Saved at once, since the stat call below may overwrite errno and the message must give mkdir's
  // own error.
  int error = errno;
  struct stat info {};
  if (error == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {};
  return fail("Cannot create the folder " + text_of(path) + ": " + os_error_text(error));
}

// The path that comes back can differ from base.ext, since a taken name gets a counter, so use the
// result and don't rebuild the name.
Result<std::filesystem::path> write_file(const std::filesystem::path& dir, std::string_view base,
                                         std::string_view ext, std::string_view bytes) {
  auto path = write_new_file(dir, base, ext, bytes);
  if (!path) return fail("Cannot write " + text_of(path.error().path) + ": " + path.error().reason);
  return std::move(*path);
}

// A page's text as a text file holds it: without NUL characters, which
// cut text short in many readers, and with a form feed of its own read as
// a space, so the file's form feeds are page breaks and nothing else.
void append_page_text(std::string& text, std::string_view page) {
  for (char c : page) {
    if (c == '\0') continue;
    text += c == kPageBreak ? ' ' : c;
  }
}

Result<std::string> produced_text(const std::filesystem::path& file, std::stop_token stop,
                                  const std::function<void()>& page_read) {
  std::string name = valid_utf8(file.filename().string());
  auto unreadable = [&](const std::string& reason) {
    return "Cannot read the text of " + name + ": " + reason;
  };
  auto document = pdf::Document::open(file.string());
  if (!document) return fail(unreadable(document.error()));
  std::string text;
  for (int index = 0; index < document->page_count(); ++index) {
    if (stop.stop_requested()) return fail(kCancelledMessage);
    // Breaks stand between pages, and a page without text keeps its place: pages "a", "" and "c"
    // give a, two form feeds, c.
    if (index > 0) text += kPageBreak;
    auto page = document->load_page(index);
    if (!page) return fail(unreadable("page " + std::to_string(index + 1) + ": " + page.error()));
    auto page_text = pdf::page_text(*page);
    if (!page_text) {
      return fail(unreadable("page " + std::to_string(index + 1) + ": " + page_text.error()));
    }
    append_page_text(text, page_text->text);
    // The callback is optional, and calling an empty std::function would throw.
    if (page_read) page_read();
  }
  return text;
}

// The first and last documents of the family of document `at`, whose
// members stand next to each other.
std::pair<std::size_t, std::size_t> family_range(const Job& job, const state::Report& report,
                                                 std::size_t at) {
  const std::string& family = job.docs[at].family;
  std::size_t first = at;
  while (first > 0 && job.docs[first - 1].family == family) --first;
  std::size_t last = at;
  // Bounded by the report as well, because the caller indexes report.files with the result. For
  // families A, A, B, all reported, at = 1 gives {0, 1}.
  while (last + 1 < job.docs.size() && last + 1 < report.files.size() &&
         job.docs[last + 1].family == family) {
    ++last;
  }
  return {first, last};
}

}  // namespace

Result<void> check_load_files(const Job& job) {
  if (!job.load_files) return {};
  if (!job.bates.enabled) return fail(kLoadFilesNeedBates);
  if (!fits_opt_field(job.bates.prefix))
    return fail(cannot_list("the Bates prefix", job.bates.prefix));
  if (!fits_opt_field(job.bates.suffix))
    return fail(cannot_list("the Bates suffix", job.bates.suffix));
  // Names made from Bates labels take nothing from the source's name, and the prefix and suffix
  // have just passed.
  if (job.name_by_bates) return {};
  for (const JobDoc& doc : job.docs) {
    // The produced file's name, which keeps no line break of its source's.
    std::string name = sanitize_file_name(final_component(doc.path));
    if (!fits_opt_field(name)) {
      return fail(cannot_list("the file", name) +
                  " Name the produced files by Bates range, or rename the file.");
    }
  }
  return {};
}

Result<void> add_load_files(const Job& job, const std::filesystem::path& folder,
                            state::Report& report, std::stop_token stop,
                            const std::function<void()>& page_read) {
  if (!job.load_files) return {};
  // Repeated here so that a job that cannot be listed fails before either folder is made.
  if (auto ready = check_load_files(job); !ready) return fail(ready.error());
  auto data = folder / kDataFolder;
  auto text_dir = folder / kTextFolder;
  if (auto made = make_folder(text_dir); !made) return fail(made.error());
  if (auto made = make_folder(data); !made) return fail(made.error());

  std::vector<LoadFileRecord> records;
  for (std::size_t at = 0; at < report.files.size(); ++at) {
    const state::OutFile& file = report.files[at];
    if (stop.stop_requested()) return fail(kCancelledMessage);
    // Produced names are made valid UTF-8 before they are used, so the
    // report's name is the name on the disk.
    std::string produced = final_component(file.output);
    auto text = produced_text(folder / produced, stop, page_read);
    if (!text) return fail(text.error());
    // A label may hold characters a file name can't: AB/0001 is written as AB_0001.txt, where the
    // bare slash would point into a subfolder AB.
    auto text_path = write_file(text_dir, sanitize_file_name(file.first), "txt", *text);
    if (!text_path) return fail(text_path.error());

    LoadFileRecord record;
    record.first = file.first;
    record.last = file.last;
    record.pages = file.pages;
    // The other side learns nothing of a withheld document but its slip
    // sheet: not even its file's name.
    bool withheld = at < job.docs.size() && job.docs[at].withhold.has_value();
    record.file_name = withheld ? "" : valid_utf8(final_component(file.source));
    record.produced = produced;
    // Taken from the path really written, so a counter such as "AB0001 (2).txt" reaches the DAT.
    record.text = std::string(kTextFolder) + "/" + valid_utf8(text_path->filename().string());
    record.redactions = file.redactions;
    record.sha256 = file.sha256;
    if (at < job.docs.size() && !job.docs[at].family.empty()) {
      auto [first, last] = family_range(job, report, at);
      // Each member gets the same pair. If a family's files run 1-3, 4-4 and 5-9, all three
      // records carry label 1 as the beginning and label 9 as the end.
      record.begin_attach = report.files[first].first;
      record.end_attach = report.files[last].last;
    }
    records.push_back(std::move(record));
  }

  // filename() is empty for a path that ends in a separator, so the folder must be passed without
  // one.
  std::string volume = valid_utf8(folder.filename().string());
  auto dat = write_file(data, volume, "dat", dat_text(records));
  if (!dat) return fail(dat.error());
  auto opt = write_file(data, volume, "opt", opt_text(records, volume));
  if (!opt) return fail(opt.error());
  // Set only once both listings are written; an earlier failure leaves the report as it was,
  // though files already written stay in the folder.
  report.load_files = state::LoadFiles{text_of(*dat), text_of(*opt), text_of(text_dir)};
  return {};
}

}  // namespace qm::produce
