#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "engine/engine_process.h"
#include "engine/frame_io.h"
#include "engine/pool_config.h"
#include "engine/request_files.h"
#include "engine/request_queue.h"
#include "engine/waker.h"

namespace qm::engine {

// One place in the pool for an engine, with the thread that drives it:
// starts the engine, hands it requests from the queue one at a time, relays
// its progress, and replaces it when it dies, stops responding or will not
// drop a cancelled request.
//
// The thread also starts every engine of the slot. An engine is told to die
// with the thread that started it, and this thread lives as long as the
// slot, which kills its engine before it ends.
class EngineSlot {
 public:
  using StartReport = std::function<void(Result<void>)>;

  // `report_first_start`, when given, hears how the first engine started.
  EngineSlot(const PoolConfig& config, RequestQueue& queue, StartReport report_first_start = {});
  EngineSlot(const EngineSlot&) = delete;
  EngineSlot& operator=(const EngineSlot&) = delete;
  // Waits for the thread, which ends once the queue is closed.
  ~EngineSlot();

  // The running engine's process id, if one runs.
  std::optional<pid_t> engine_pid() const;

 private:
  struct LiveEngine {
    EngineProcess process;
    FrameReader reader;
  };
  enum class Outcome { Answered, EngineLost };
  // How a conversation with the engine about one request ended.
  enum class Ending { Answered, Unresponsive, Died, Damaged, PoolClosed };
  struct Conversation {
    PendingRequest& pending;
    RequestFiles& files;
    WorkPlace place;  // where the engine works, as far as the slot knows
    std::chrono::steady_clock::time_point last_sign_of_life;
    std::optional<std::chrono::steady_clock::time_point> cancel_deadline{};
    std::optional<qm::Outcome<EngineAnswer>> answer{};
  };

  void run(const StartReport& report_first_start);
  Result<void> start_engine();
  Result<Frame> await_handshake(LiveEngine& engine);
  std::shared_ptr<PendingRequest> next_request();
  void watch_idle_engine();
  Outcome serve(PendingRequest& pending);
  Ending converse(Conversation& talk);
  std::optional<Ending> hear_engine(Conversation& talk);
  bool answer_ask(Conversation& talk, const Json& header);
  ExitStatus drop_engine(std::optional<std::chrono::milliseconds> grace);

  const PoolConfig& config_;
  RequestQueue& queue_;
  Waker waker_;
  std::optional<LiveEngine> engine_;  // the slot's thread alone touches it
  std::atomic<pid_t> pid_{-1};
  std::thread thread_;
};

}  // namespace qm::engine
