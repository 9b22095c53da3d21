// Work that a caller may abandon within a bounded time: the body runs on a
// thread of its own while the calling thread calls `poll` every `interval`
// (a Python binding asks the interpreter there whether Ctrl-C was pressed,
// which it can only do on the thread that made the call). When the poll
// throws, the flag the body was handed is set; the body reads it between
// short steps and returns early (or throws WorkAbandoned), and the poll's
// exception is passed on once the body has stopped. So the latency is the
// interval plus one step of the body, whatever the size of the work.
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>

namespace lindhard {

// Thrown by a body that found its work abandoned; run_polled never passes it on.
struct WorkAbandoned {};

[[nodiscard]] inline bool is_abandoned(const bool& flag) { return __atomic_load_n(&flag, __ATOMIC_RELAXED); }
inline void abandon(bool& flag) { __atomic_store_n(&flag, true, __ATOMIC_RELAXED); }
// Throws WorkAbandoned once the flag is set; a null flag is never set.
inline void stop_if_abandoned(const bool* flag) {
  if (flag != nullptr && is_abandoned(*flag)) throw WorkAbandoned{};
}

// Runs body(abandoned) and returns its result; without a poll, on this thread.
template <class Body>
auto run_polled(const std::function<void()>& poll, std::chrono::milliseconds interval, Body body)
    -> decltype(body(std::declval<bool&>())) {
  using Result = decltype(body(std::declval<bool&>()));
  bool abandoned = false;
  if (!poll) return body(abandoned);
  std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> result{};
  std::exception_ptr failure, interrupted;
  std::mutex done_mutex;
  std::condition_variable done_signal;
  bool done = false;
  std::thread runner([&] {
    try {
      if constexpr (std::is_void_v<Result>) {
        body(abandoned);
      } else {
        result.emplace(body(abandoned));
      }
    } catch (const WorkAbandoned&) {
    } catch (...) {
      failure = std::current_exception();
    }
    const std::lock_guard lock(done_mutex);
    done = true;
    done_signal.notify_one();
  });
  {
    std::unique_lock lock(done_mutex);
    while (!done_signal.wait_for(lock, interval, [&] { return done; })) {
      if (interrupted) continue;
      lock.unlock();
      try {
        poll();
      } catch (...) {
        interrupted = std::current_exception();
        abandon(abandoned);
      }
      lock.lock();
    }
  }
  runner.join();
  if (interrupted) std::rethrow_exception(interrupted);
  if (failure) std::rethrow_exception(failure);
  if constexpr (!std::is_void_v<Result>) {
    if (!result) throw std::logic_error("lindhard: work abandoned without a reason");
    return std::move(*result);
  }
}

}  // namespace lindhard
