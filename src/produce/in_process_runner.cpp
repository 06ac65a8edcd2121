/*
 * Runs production steps one at a time on the caller's own thread. Submitting only queues a step;
 * the work happens inside next(), which takes the oldest one, looks up its handler and runs it to
 * the end. A stop from outside and cancel_all() both lead to one stop source, which running steps
 * see through their context.
 */
#include "produce/in_process_runner.h"

#include <deque>

#include "produce/production_steps.h"
#include "produce/sources.h"

namespace qm::produce {
namespace {

// What a step run here sees of its caller.
class Context final : public WorkContext {
 public:
  Context(const StepProgress& progress, std::stop_token stop)
      : progress_(progress), stop_(std::move(stop)) {}

  void progress(const WorkPlace&, const std::optional<Json>& event) override {
    if (event && progress_) progress_(*event);
  }
  std::stop_token stop_token() const override { return stop_; }

 private:
  // Refers to the callback held by the step in next(), which outlives this context.
  const StepProgress& progress_;
  std::stop_token stop_;
};

std::unexpected<Error> cancelled() {
  return failure(ErrorKind::Cancelled, kCancelledMessage);
}

class InProcessSteps final : public StepSet {
 public:
  explicit InProcessSteps(std::stop_token stop)
      : on_stop_(std::move(stop), [this] { cancelled_.request_stop(); }) {}

  void submit(Tag tag, StepRequest request, StepProgress on_progress) override {
    waiting_.push_back({tag, std::move(request), std::move(on_progress)});
  }

  Answer next() override {
    // Needs a waiting step, so check outstanding() first.
    Waiting step = std::move(waiting_.front());
    waiting_.pop_front();
    // After a cancel, the steps still queued are each answered as cancelled without being run.
    if (cancelled_.stop_requested()) return {step.tag, cancelled()};
    const Step* handler = find_step(step.request.step);
    if (handler == nullptr) {
      return {step.tag, failure(ErrorKind::Internal,
                                "No production step is called `" + step.request.step + "`.")};
    }
    Context context(step.on_progress, cancelled_.get_token());
    auto value = handler->run(step.request.args, context);
    // A step stopped part way answers as a cancelled one does.
    if (!value && cancelled_.stop_requested()) return {step.tag, cancelled()};
    return {step.tag, std::move(value)};
  }

  std::size_t outstanding() override { return waiting_.size(); }

  void cancel_all() override { cancelled_.request_stop(); }

 private:
  struct Waiting {
    Tag tag;
    StepRequest request;
    StepProgress on_progress;
  };
  std::deque<Waiting> waiting_;
  std::stop_source cancelled_;
  // Declared after cancelled_ because the callback uses it: it may fire during construction if a
  // stop was already requested, and it must be unregistered before cancelled_ is destroyed.
  std::stop_callback<std::function<void()>> on_stop_;
};

}  // namespace

std::unique_ptr<StepSet> InProcessRunner::open(std::stop_token stop) {
  return std::make_unique<InProcessSteps>(std::move(stop));
}

}  // namespace qm::produce
