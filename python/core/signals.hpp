// Ctrl-C during long computations that run with the interpreter released.
//
// Python's own handler for SIGINT only records the signal; the exception is
// raised when the interpreter next runs, which a computation holding no lock
// and returning after minutes would delay until it returns. So the loops of
// the binding and the grid's progress callback poll: every so often they take
// the lock and ask PyErr_CheckSignals, which runs the Python handlers and
// reports whether one raised (KeyboardInterrupt, or whatever a handler of the
// caller's raises). If so they throw pybind11::error_already_set holding that
// exception; the library abandons the work, joins its workers and rethrows it
// on the calling thread, and pybind11 raises it in Python.
//
// Only the thread that made the call polls: Python runs signal handlers on the
// main thread alone, so PyErr_CheckSignals does nothing elsewhere, and a worker
// thread of the library would create a thread state just to learn that.
#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <thread>
#include <utility>

namespace lindhard::python {

class SignalCheck {
 public:
  // Polls at most every `interval`, and reads the clock only at every
  // `stride`-th call, so that a loop over cheap elements pays for neither the
  // lock nor the clock at each one.
  explicit SignalCheck(std::size_t stride = 1, std::chrono::milliseconds interval = std::chrono::milliseconds(50))
      : caller_(std::this_thread::get_id()),
        stride_(stride == 0 ? 1 : stride),
        interval_(interval),
        next_(std::chrono::steady_clock::now() + interval) {}

  // Call with the interpreter released. Throws pybind11::error_already_set
  // when a signal handler raised.
  void operator()() {
    if (++calls_ % stride_ != 0 || std::this_thread::get_id() != caller_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) return;
    next_ = now + interval_;
    pybind11::gil_scoped_acquire held;
    if (PyErr_CheckSignals() != 0) throw pybind11::error_already_set();
  }

 private:
  std::thread::id caller_;
  std::size_t stride_;
  std::chrono::milliseconds interval_;
  std::chrono::steady_clock::time_point next_;
  std::size_t calls_ = 0;
};

// Progress counted by the library's workers and shown by the calling thread
// when it polls: `show(done, total)` (a Python callable, or None) runs with
// the interpreter held, never on a worker thread. Made and destroyed with the
// interpreter held.
class ProgressRelay {
 public:
  explicit ProgressRelay(pybind11::object show) : show_(std::move(show)) {}

  // The library's progress callback: empty when nothing is shown.
  [[nodiscard]] std::function<void(std::size_t, std::size_t)> counter() {
    if (show_.is_none()) return {};
    return [this](std::size_t done, std::size_t total) {
      total_.store(total, std::memory_order_relaxed);
      done_.store(done, std::memory_order_relaxed);
    };
  }
  // On the calling thread, the interpreter released (a poll).
  void report() {
    if (show_.is_none() || done_.load(std::memory_order_relaxed) == shown_) return;
    pybind11::gil_scoped_acquire held;
    show_now();
  }
  // On the calling thread, the interpreter held: the last count.
  void finish() {
    if (!show_.is_none() && done_.load(std::memory_order_relaxed) != shown_) show_now();
  }

 private:
  void show_now() {
    shown_ = done_.load(std::memory_order_relaxed);
    show_(shown_, total_.load(std::memory_order_relaxed));
  }
  pybind11::object show_;
  std::atomic<std::size_t> done_{0}, total_{0};
  std::size_t shown_ = 0;
};

}  // namespace lindhard::python
