/*
 * Runs a whole production inside one engine and says, with each progress event, where the work
 * goes next. Names and page counts are gathered before the production starts; the running page
 * total of an event is then turned back into a document and a page within it.
 */
#include "engine/produce_op.h"

#include "pdf/document.h"
#include "produce/pipeline.h"
#include "util/path_name.h"
#include "util/unicode.h"

namespace qm::engine {
namespace {

std::vector<std::string> paths_of(const produce::Job& job) {
  std::vector<std::string> paths;
  for (const auto& doc : job.docs) paths.push_back(doc.path);
  return paths;
}

std::vector<std::uint32_t> page_counts_of(const produce::Job& job) {
  std::vector<std::uint32_t> counts;
  for (const auto& doc : job.docs) {
    auto document = pdf::Document::open(doc.path);
    // A document that cannot be opened still gets an entry, which keeps the counts in step with
    // the paths.
    counts.push_back(document ? static_cast<std::uint32_t>(document->page_count()) : 0);
  }
  return counts;
}

}  // namespace

ProductionPlaces::ProductionPlaces(const produce::Job& job)
    : ProductionPlaces(paths_of(job), page_counts_of(job)) {}

ProductionPlaces::ProductionPlaces(std::vector<std::string> paths,
                                   std::vector<std::uint32_t> page_counts)
    : pages_(std::move(page_counts)) {
  for (const auto& path : paths) names_.push_back(valid_utf8(final_component(path)));
  // Missing counts become 0 and surplus ones are dropped, so an index valid for `names_` is valid
  // here too.
  pages_.resize(names_.size());
}

WorkPlace ProductionPlaces::first() const {
  for (std::size_t doc = 0; doc < names_.size(); ++doc) {
    if (pages_[doc] > 0) return {names_[doc], 1};
  }
  return {names_.empty() ? std::string() : names_.front(), 1};
}

WorkPlace ProductionPlaces::after(const produce::ProgressEvent& event) const {
  if (names_.empty()) return {};
  std::size_t doc = std::min<std::size_t>(event.file, names_.size() - 1);
  std::uint64_t before = 0;
  for (std::size_t earlier = 0; earlier < doc; ++earlier) before += pages_[earlier];
  // With documents of 3 and 2 pages, page 4 of file 1 gives before = 3 and finished = 1, so the
  // place is that document's page 2. A total below `before` counts as nothing finished; the
  // unsigned subtraction would wrap.
  std::uint64_t finished = event.page > before ? event.page - before : 0;
  if (finished < pages_[doc]) return {names_[doc], static_cast<std::uint32_t>(finished + 1)};
  for (std::size_t next = doc + 1; next < names_.size(); ++next) {
    if (pages_[next] > 0) return {names_[next], 1};
  }
  return {names_[doc], std::max<std::uint32_t>(pages_[doc], 1)};
}

Result<OpOutput> run_produce(const OpInput& input, OpContext& context) {
  auto value = input.args.value("job");
  if (!value) return fail(value.error());
  auto job = produce::read_job(*value);
  if (!job) return fail(input.args.invalid("job", job.error()));
  if (is_blank(job->out_dir)) return fail(input.args.invalid("job", "no output folder given"));

  ProductionPlaces places(*job);
  // Sent before the production starts, so a place is known even while the first page is being
  // built.
  context.progress(places.first(), std::nullopt);
  auto report = produce::run_production(
      *job,
      [&](const produce::ProgressEvent& event) {
        context.progress(places.after(event), to_json(event));
      },
      context.stop_token());
  if (!report) return fail(report.error());
  return OpOutput{to_json(*report), {}};
}

}  // namespace qm::engine
