/*
 * Saves, loads and lists reviews for the page. Arguments are decoded first, so a bad path, review
 * or flag is refused before the session is asked to do anything; the work then calls the review
 * code with a default file worked out from the store's path. Save and load share one
 * ReviewSession, which save uses on the dispatching thread and load on a worker. All three
 * commands need a store in the context, and it must outlive the work, which holds it by reference.
 */
#include "commands/review_commands.h"

#include <memory>

#include "review/review_copies.h"
#include "review/review_paths.h"
#include "review/review_session.h"
#include "util/unicode.h"

namespace qm::commands {
namespace {

using review::ReviewTarget;

// Tells three cases apart: absent or null keeps the file in use now, blank text such as "  " means
// the default file, and other text names a file and must pass the name check.
Result<ReviewTarget> target_from(const Args& args) {
  auto given = args.value("path");
  if (!given || given->is_null()) return ReviewTarget{};
  auto path = args.string("path");
  if (!path) return fail(path.error());
  if (is_blank(*path)) return ReviewTarget{ReviewTarget::Kind::Default};
  if (auto name = review::check_review_file_name(*path); !name) {
    return fail(args.invalid("path", name.error()));
  }
  return ReviewTarget{ReviewTarget::Kind::Named, *path};
}

Result<review::SaveKind> save_kind_from(const Args& args) {
  auto given = args.value("start_new");
  // Only a given value has its type checked; absent and null both mean going on with the current
  // review.
  if (!given || given->is_null()) return review::SaveKind::Continue;
  auto start_new = args.boolean("start_new");
  if (!start_new) return fail(start_new.error());
  return *start_new ? review::SaveKind::StartNew : review::SaveKind::Continue;
}

std::filesystem::path default_file(const state::Store& store) {
  return review::default_review_file(store.path());
}

Command save_review_command(std::shared_ptr<review::ReviewSession> session) {
  return {std::string(kSaveReviewCommand), Mode::Inline,
          [session](const Args& args, const CommandContext& context) -> Result<Work> {
            auto value = args.value("review");
            if (!value) return fail(value.error());
            auto review = review::review_from_json(*value);
            if (!review) return fail(args.invalid("review", review.error()));
            // A relative path would mean another file once the working directory differs, so a
            // review holding one is refused.
            if (auto absolute = review::check_absolute_paths(*review); !absolute) {
              return fail(args.invalid("review", absolute.error()));
            }
            auto target = target_from(args);
            if (!target) return fail(target.error());
            auto kind = save_kind_from(args);
            if (!kind) return fail(kind.error());
            return [session, &store = *context.store, review = std::move(*review),
                    target = std::move(*target), kind = *kind]() -> Answer {
              auto saved = session->save(default_file(store), review, target, kind);
              if (!saved) return fail(saved.error());
              Json out = json_object(2);
              // A file name may hold bytes that are not UTF-8, which JSON text cannot carry.
              out["path"] = valid_utf8(saved->file.string());
              out["saved"] = saved->saved;
              return out;
            };
          }};
}

Command load_review_command(std::shared_ptr<review::ReviewSession> session) {
  return {"load_review", Mode::Worker,
          [session](const Args& args, const CommandContext& context) -> Result<Work> {
            auto target = target_from(args);
            if (!target) return fail(target.error());
            return [session, &store = *context.store, target = std::move(*target)]() -> Answer {
              auto loaded = session->load(default_file(store), target);
              if (!loaded) return fail(loaded.error());
              // The result has two levels: the outer one tells of a failure, while an empty inner
              // one means there is no review, which is answered as null and not as an error.
              if (!*loaded) return Json(nullptr);
              return review::to_json(**loaded);
            };
          }};
}

Command recent_reviews_command() {
  return {"recent_reviews", Mode::Worker,
          [](const Args&, const CommandContext& context) -> Result<Work> {
            return [&store = *context.store]() -> Answer {
              return review::to_json(review::recent_reviews(default_file(store)));
            };
          }};
}

}  // namespace

std::vector<Command> review_commands() {
  // Both commands share one idea of where the review in progress is kept.
  auto session = std::make_shared<review::ReviewSession>();
  return {save_review_command(session), load_review_command(session), recent_reviews_command()};
}

}  // namespace qm::commands
