/*
 * Runs one engine op and blocks until its answer is there. run_pdf_op chooses the place: without
 * engines the handler runs on the calling thread, otherwise the request goes to the pool and the
 * caller waits on a future. Both ways give the same EngineAnswer, so callers need not know which
 * was taken.
 */
#include "commands/pdf_work.h"

#include <future>

#include "commands/pdf_engines.h"
#include "engine/engine_ops.h"

namespace qm::commands {
namespace {

// What an op run in this process sees of its caller.
class InProcessContext final : public engine::OpContext {
 public:
  InProcessContext(const engine::ProgressCallback& progress, std::stop_token stop)
      : progress_(progress), stop_(std::move(stop)) {}

  void progress(const engine::WorkPlace&, const std::optional<Json>& event) override {
    // Events without a payload are dropped, as are those with no callback to take them.
    if (event && progress_) progress_(*event);
  }
  std::stop_token stop_token() const override { return stop_; }

 private:
  // A reference, so the callback must outlive this context; run_in_process keeps both within one
  // call.
  const engine::ProgressCallback& progress_;
  std::stop_token stop_;
};

}  // namespace

Outcome<engine::EngineAnswer> run_on_pool(engine::EnginePool& pool, std::string_view op,
                                          const Json& args, engine::ProgressCallback progress,
                                          std::stop_token stop) {
  // Shared between this call and the completion callback: a promise cannot be copied, but a lambda
  // holding a pointer to it can.
  auto done = std::make_shared<std::promise<Outcome<engine::EngineAnswer>>>();
  auto answer = done->get_future();
  engine::RequestId id = pool.submit(
      {std::string(op), args, {}}, std::move(progress),
      [done](Outcome<engine::EngineAnswer> result) { done->set_value(std::move(result)); });
  // Runs at once when the stop was requested before the request went out.
  std::stop_callback cancel(stop, [&pool, id] { pool.cancel(id); });
  // Only the completion callback ends this wait, after a cancel too. As `done` is also held here,
  // a callback dropped uncalled would leave the thread waiting.
  return answer.get();
}

Outcome<engine::EngineAnswer> run_in_process(std::string_view op, const Json& args,
                                             const engine::ProgressCallback& progress,
                                             std::stop_token stop) {
  const engine::Op* handler = engine::find_op(op);
  if (handler == nullptr) return fail("The PDF engine has no operation `" + std::string(op) + "`.");
  InProcessContext context(progress, std::move(stop));
  auto output = handler->run({Args(op, args), {}}, context);
  if (!output) return failure(std::move(output.error()));
  return engine::EngineAnswer{std::move(output->value), std::move(output->body)};
}

Outcome<engine::EngineAnswer> run_pdf_op(const CommandContext& context, std::string_view op,
                                         const Json& args, engine::ProgressCallback progress,
                                         std::stop_token stop) {
  if (context.engines == nullptr) return run_in_process(op, args, progress, stop);
  auto pool = context.engines->pool();
  if (!pool) return fail(pool.error());
  return run_on_pool(**pool, op, args, std::move(progress), stop);
}

}  // namespace qm::commands
