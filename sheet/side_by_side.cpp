// Work side by side: the threads (side_by_side.h). The only place outside the engine's kept
// threads (calc/kept_threads.cpp) where a thread is started.
#include "sheet/side_by_side.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "sheet/engine.h"

namespace peltrix::sheet {

unsigned processors() {
  static const unsigned count = std::max(1u, std::thread::hardware_concurrency());
  return count;
}

unsigned loopThreads(std::size_t items, unsigned most) {
  return unsigned(std::max<std::size_t>(1, std::min<std::size_t>({items, most, processors()})));
}

namespace detail {

void runJobs(unsigned n, const std::function<void(unsigned)>& job) {
  if (n <= 1) {
    job(0);
    return;
  }
  // A call from within work on the kept threads (every core has its job already): its jobs here,
  // one after another.
  if (holdingKeptThreads()) {
    for (unsigned t = 0; t < n; ++t) job(t);
    return;
  }
  if (onKeptThreads(n, job)) return;
  // The kept threads are busy with another thread's call: threads of the call's own.
  std::vector<std::thread> started;
  started.reserve(n - 1);
  unsigned t = 1;
  try {
    for (; t < n; ++t) started.emplace_back(std::cref(job), t);
  } catch (const std::system_error&) {
    // No more threads: the jobs they would have run are run here.
  }
  job(0);
  for (unsigned k = t; k < n; ++k) job(k);
  for (std::thread& s : started) s.join();
}

}  // namespace detail

struct Beside::Held {
  std::function<void(unsigned)> work;
  Failures failures;
  std::vector<std::thread> threads;
};

Beside::Beside() = default;

Beside::~Beside() { end(); }

void Beside::end() noexcept {
  if (!held_) return;
  for (std::thread& t : held_->threads) t.join();
  held_.reset();
}

unsigned Beside::start(unsigned n, std::function<void(unsigned)> work) {
  join();
  held_ = std::make_unique<Held>();
  held_->work = std::move(work);
  held_->failures = Failures(n);
  held_->threads.reserve(n);
  Held* h = held_.get();
  for (unsigned t = 0; t < n; ++t) {
    try {
      h->threads.emplace_back([h, t] { h->failures.run(t, [&] { h->work(t); }); });
    } catch (const std::system_error&) {
      break;  // no more threads to be had
    }
  }
  return unsigned(h->threads.size());
}

bool Beside::running() const { return held_ && !held_->threads.empty(); }

void Beside::join() {
  if (!held_) return;
  const std::unique_ptr<Held> h = std::move(held_);
  for (std::thread& t : h->threads) t.join();
  h->failures.rethrowFirst();
}

bool leaveRunning(std::function<void()> work) {
  try {
    std::thread(std::move(work)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace peltrix::sheet
