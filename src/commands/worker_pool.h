#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qm::commands {

// A fixed set of threads that run submitted tasks in order of submission.
// A new task goes to the thread that became idle last: calls that come one
// after another then stay on one warm thread, whose memory (a page picture
// is megabytes) is reused instead of faulted in afresh on another thread.
// Destruction finishes the queued tasks, then joins the threads.
class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool();

  // Tasks must not throw; the dispatcher wraps every command's work.
  void submit(std::function<void()> task);

 private:
  struct Worker {
    std::condition_variable wake;
    std::function<void()> task;
  };

  void run(Worker& self);

  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  std::vector<Worker*> idle_;  // most recently idle last
  bool stopping_ = false;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<std::thread> threads_;
};

}  // namespace qm::commands
