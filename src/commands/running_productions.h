#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>

namespace qm::commands {

// The productions running now, so that cancel_production can stop them.
class RunningProductions {
 public:
  // One production's place in the list, for as long as it runs.
  class Entry {
   public:
    Entry(RunningProductions& list, std::uint64_t id, std::stop_token stop)
        : list_(&list), id_(id), stop_(std::move(stop)) {}
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    ~Entry() { list_->remove(id_); }

    // Requested once the production is to stop.
    std::stop_token stop_token() const { return stop_; }

   private:
    RunningProductions* list_;
    std::uint64_t id_;
    std::stop_token stop_;
  };

  // Adds a production, which runs until the entry goes.
  std::shared_ptr<Entry> add();

  // Asks every running production to stop; answers how many there were.
  std::size_t stop_all();

 private:
  void remove(std::uint64_t id);

  std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, std::stop_source> running_;
};

}  // namespace qm::commands
