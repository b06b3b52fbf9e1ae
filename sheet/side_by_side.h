// Work side by side on several threads: the one way the programs run work in parallel
// (the engine's calculation aside, which schedules its own rounds on the same kept
// threads, calc/scheduler.cpp). A loop over items (sideBySide), in an order of its own
// while this thread takes the items in the loop's order (sideBySideInOrder), jobs of one
// thread each (onThreads), threads beside this one while it goes on (Beside), a thread left
// to itself (leaveRunning); and the one way a failure is handed from the thread that met it
// to the thread that waits for the work (Failure, Failures).
//
// The loops and jobs run on the threads the engine keeps for its work where they are free
// (started once, then waiting for the next call: starting a thread maps its stack, which
// waits while another thread holds the process's memory map), else on threads started for
// the call; a thread that cannot be had leaves its work to this one. Beside and leaveRunning
// start threads of their own: their work runs as long as it takes, beside the engine's.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace peltrix::sheet {

// The processors of the machine (at least 1; asked once: the C library reads the system's
// list of them on every call).
unsigned processors();
// The threads a loop over `items` takes: one per processor, at most `most`, at most one per
// item, at least 1.
unsigned loopThreads(std::size_t items, unsigned most = 8);

// The failure of one piece of work done on another thread, kept for the thread that waits
// for it, which throws it.
class Failure {
 public:
  // Runs fn(), keeping what it throws.
  template <class Fn>
  void run(Fn&& fn) noexcept {
    try {
      fn();
    } catch (...) {
      kept_ = std::current_exception();
    }
  }
  explicit operator bool() const { return kept_ != nullptr; }
  // Throws the failure kept, if any.
  void rethrow() const {
    if (kept_) std::rethrow_exception(kept_);
  }

 private:
  std::exception_ptr kept_;
};

// The failures of the items (or jobs) of work side by side, each kept by its own item.
class Failures {
 public:
  explicit Failures(std::size_t items = 0) : kept_(items) {}
  template <class Fn>
  void run(std::size_t k, Fn&& fn) noexcept {
    kept_[k].run(std::forward<Fn>(fn));
  }
  bool failed(std::size_t k) const { return bool(kept_[k]); }
  // Item k's failure, if it failed.
  void rethrow(std::size_t k) const { kept_[k].rethrow(); }
  // The first item's failure in order, if any: as a loop would have thrown it.
  void rethrowFirst() const {
    for (const Failure& f : kept_) f.rethrow();
  }

 private:
  std::vector<Failure> kept_;
};

namespace detail {
// Runs job(0) … job(n - 1): job(0) here, the others on the engine's kept threads where free,
// else on threads started for the call, else here after job(0). The jobs must not throw.
void runJobs(unsigned n, const std::function<void(unsigned)>& job);
}  // namespace detail

// Runs job(0) … job(n - 1) each on a thread of its own, job(0) on this one, and returns once
// all have ended; a failure of any is thrown then (of several, the lowest job's).
template <class Job>
void onThreads(unsigned n, Job&& job) {
  if (n <= 1) {
    job(0u);
    return;
  }
  Failures failures(n);
  detail::runJobs(n, [&](unsigned t) { failures.run(t, [&] { job(t); }); });
  failures.rethrowFirst();
}

// Calls fn(k) for every k in [0, count) on up to `threads` threads (0: loopThreads(count)),
// each k once. Each item's work must touch only what is its own (its own sheet, its own slot
// of a result) or what nobody writes meanwhile: the caller merges the slots in order
// afterwards, so what it makes does not depend on the threads. Every item runs; the failures
// are returned, each kept by its item.
template <class Fn>
Failures eachSideBySide(std::size_t count, Fn&& fn, unsigned threads = 0) {
  Failures failures(count);
  const unsigned n = threads ? std::max(1u, unsigned(std::min<std::size_t>(threads, count))) : loopThreads(count);
  std::atomic<std::size_t> next{0};
  const auto work = [&](unsigned) {
    for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < count;) failures.run(k, [&] { fn(k); });
  };
  if (n <= 1) work(0);
  else detail::runJobs(n, work);
  return failures;
}

// The same; the first item's failure in order is thrown once all are done, as a loop would
// have thrown it.
template <class Fn>
void sideBySide(std::size_t count, Fn&& fn, unsigned threads = 0) {
  eachSideBySide(count, std::forward<Fn>(fn), threads).rethrowFirst();
}

// Items done side by side while this thread takes them in the loop's order k = 0, 1, …: the
// other threads take the items in `order` (a list of items, the largest first say; empty: the
// loop's order), this one does an item itself when it comes to one nobody has taken yet, and
// calls then(k) once item k is done, in order, while the threads go on with later items. fn
// may take (k) or (k, slot), slot in [0, threads) telling the thread that runs it (0 this
// one), for memory a thread keeps from one item to the next. `threads` counts this one (0:
// loopThreads(count)). The first failure in this thread's order, of an item or of then,
// stops the work: the threads take no further item, and it is thrown once those in hand are
// done.
template <class Fn, class Then>
void sideBySideInOrder(std::size_t count, Fn&& fn, Then&& then, const std::vector<std::size_t>& order = {},
                       unsigned threads = 0) {
  const auto call = [&](std::size_t k, unsigned slot) {
    if constexpr (std::is_invocable_v<Fn&, std::size_t, unsigned>) fn(k, slot);
    else fn(k);
  };
  const unsigned n =
      threads ? unsigned(std::max<std::size_t>(1, std::min<std::size_t>(threads, count))) : loopThreads(count);
  if (n <= 1) {
    for (std::size_t k = 0; k < count; ++k) {
      call(k, 0);
      then(k);
    }
    return;
  }
  const std::size_t taken = order.empty() ? count : order.size();
  const std::unique_ptr<std::atomic<bool>[]> claimed(new std::atomic<bool>[count]());
  std::vector<char> done(count, 0);  // under m
  Failures failures(count);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex m;
  std::condition_variable ready;
  onThreads(n, [&](unsigned t) {
    if (t != 0) {
      while (!stop.load(std::memory_order_relaxed)) {
        const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
        if (i >= taken) break;
        const std::size_t k = order.empty() ? i : order[i];
        if (claimed[k].exchange(true)) continue;
        failures.run(k, [&] { call(k, t); });
        {
          std::lock_guard<std::mutex> lock(m);
          done[k] = 1;
        }
        ready.notify_all();
      }
      return;
    }
    // This thread, in the loop's order; leaving (at the end or by a failure) stops the others.
    struct Stop {
      std::atomic<bool>& flag;
      ~Stop() { flag = true; }
    } stopOnLeaving{stop};
    for (std::size_t k = 0; k < count; ++k) {
      if (!claimed[k].exchange(true)) {
        failures.run(k, [&] { call(k, 0); });
      } else {
        std::unique_lock<std::mutex> lock(m);
        ready.wait(lock, [&] { return done[k] != 0; });
      }
      failures.rethrow(k);
      then(k);
    }
  });
}

// Threads beside this one for as long as this object holds them: the work of a pipeline
// (parts deflated while the calling thread writes them out, files read ahead of a loop), a
// sync while a file is written. Fresh threads, not the engine's kept ones (their work may
// last longer than any call of the engine's).
class Beside {
 public:
  Beside();
  ~Beside();  // end()
  Beside(const Beside&) = delete;
  Beside& operator=(const Beside&) = delete;
  // Starts work(0) … work(n - 1) each on a thread of its own, after those still held are
  // joined; returns how many started (fewer where the system gives no more threads: their
  // work is the caller's to do or go without).
  unsigned start(unsigned n, std::function<void(unsigned)> work);
  // Whether threads are held (started and not joined).
  bool running() const;
  // Waits for the threads; the first failure (the lowest work's) is thrown.
  void join();
  // Waits for the threads, their failures dropped (an owner ending, or failing, itself).
  void end() noexcept;

 private:
  struct Held;
  std::unique_ptr<Held> held_;
};

// work() on a thread of its own that nobody waits for: it must see to its own end and
// report what it has to say itself (it must not throw). False, with nothing run, where no
// thread could be started.
bool leaveRunning(std::function<void()> work);

}  // namespace peltrix::sheet
