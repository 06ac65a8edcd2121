/*
 * Shares tasks among the threads under one mutex: submit hands a task straight to an idle worker
 * or else queues it, and run empties the queue before its worker goes idle.
 */
#include "commands/worker_pool.h"

namespace qm::commands {

WorkerPool::WorkerPool(unsigned threads) {
  for (unsigned i = 0; i < threads; ++i) workers_.push_back(std::make_unique<Worker>());
  threads_.reserve(threads);
  for (auto& worker : workers_) threads_.emplace_back([this, &worker = *worker] { run(worker); });
}

WorkerPool::~WorkerPool() {
  {
    std::scoped_lock lock(mutex_);
    stopping_ = true;
    for (Worker* worker : idle_) worker->wake.notify_one();
  }
  for (auto& thread : threads_) thread.join();
}

void WorkerPool::submit(std::function<void()> task) {
  std::scoped_lock lock(mutex_);
  if (idle_.empty()) {
    queue_.push_back(std::move(task));
    return;
  }
  Worker* worker = idle_.back();
  // Taken off the list at once, so a second submit cannot overwrite this worker's task before it
  // wakes.
  idle_.pop_back();
  worker->task = std::move(task);
  worker->wake.notify_one();
}

void WorkerPool::run(Worker& self) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!self.task && !queue_.empty()) {
      self.task = std::move(queue_.front());
      queue_.pop_front();
    }
    if (!self.task) {
      // Reached only with the queue empty, so stopping never drops queued tasks.
      if (stopping_) return;
      idle_.push_back(&self);
      self.wake.wait(lock, [&] { return self.task || stopping_; });
      // Woken to stop: leave the idle list so no task is handed to us.
      if (!self.task) {
        std::erase(idle_, &self);
        continue;
      }
    }
    auto task = std::move(self.task);
    // A moved-from std::function may still test as filled, so it is emptied explicitly.
    self.task = nullptr;
    lock.unlock();
    task();
    lock.lock();
  }
}

}  // namespace qm::commands
