// The threads the engine keeps for its work side by side (onThreads, engine.h): started when
// first needed, then waiting for the next call, so that a calculation, a marking or a finish
// of parallel writes does not start and join threads of its own each time.
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "sheet/engine.h"
#include "sheet/workbook.h"

namespace peltrix::sheet::detail {

namespace {

struct KeptThreads {
  std::mutex inUse;  // one call at a time; another caller meanwhile starts threads of its own
  std::mutex m;
  std::condition_variable wake, done;
  unsigned started = 0;
  const std::function<void(unsigned)>* job = nullptr;
  unsigned next = 0, count = 0;  // the next job to be taken, and the jobs of this call
  unsigned running = 0;          // jobs taken and not ended
  bool chained = false;          // each thread that takes a job wakes the next (KeptJobs)
};

thread_local bool onKeptThread = false;  // a kept thread, or a thread whose call is running

// Kept for the life of the process (never destroyed: a kept thread may still wait on it
// while the program ends).
KeptThreads& kept() {
  static KeptThreads* k = new KeptThreads;
  return *k;
}

void keptThreadLoop(KeptThreads& k) {
  onKeptThread = true;
  std::unique_lock<std::mutex> lock(k.m);
  for (;;) {
    k.wake.wait(lock, [&] { return k.job != nullptr && k.next < k.count; });
    const unsigned t = k.next++;
    const std::function<void(unsigned)>& job = *k.job;
    const bool wakeNext = k.chained && k.next < k.count;
    ++k.running;
    lock.unlock();
    if (wakeNext) k.wake.notify_one();
    job(t);
    lock.lock();
    if (--k.running == 0 && k.next >= k.count) k.done.notify_all();
  }
}

// Hands jobs first … count - 1 of `job` to the kept threads (at least `threads` of them
// started, where the system gives them). A wake costs the waking thread (on a virtual machine
// tens of microseconds a thread woken): as many threads are woken as there are jobs (a call
// of two jobs woke all seven), and `chained` jobs wake one, which wakes the next as it takes
// its job, and so on (KeptJobs: the caller goes on with work of its own meanwhile; the
// program's thread resolving a large write's next chunk woke seven threads for each chunk).
void handOut(KeptThreads& k, unsigned threads, const std::function<void(unsigned)>& job, unsigned first,
             unsigned count, bool chained) {
  bool wakeAll = false;
  {
    std::lock_guard<std::mutex> lock(k.m);
    for (; k.started < threads; ++k.started) {
      try {
        std::thread(keptThreadLoop, std::ref(k)).detach();
      } catch (const std::system_error&) {
        break;  // no more threads: the jobs they would take are run by the caller
      }
    }
    k.job = &job;
    k.next = first;
    k.count = count;
    k.running = 0;
    k.chained = chained;
    wakeAll = count - first >= k.started;
  }
  if (chained) {
    if (count > first) k.wake.notify_one();
  } else if (wakeAll) {
    k.wake.notify_all();
  } else {
    for (unsigned j = first; j < count; ++j) k.wake.notify_one();
  }
}

// Runs here the jobs of the call that no kept thread has taken, then waits for the others.
void finishCall(KeptThreads& k) {
  std::unique_lock<std::mutex> lock(k.m);
  while (k.next < k.count) {
    const unsigned t = k.next++;
    ++k.running;
    lock.unlock();
    (*k.job)(t);
    lock.lock();
    --k.running;
  }
  k.done.wait(lock, [&] { return k.running == 0; });
  k.job = nullptr;
}

}  // namespace

bool holdingKeptThreads() { return onKeptThread; }

bool onKeptThreads(unsigned n, const std::function<void(unsigned)>& job) {
  if (onKeptThread) return false;  // a call from within a job: its caller holds them
  KeptThreads& k = kept();
  std::unique_lock<std::mutex> use(k.inUse, std::try_to_lock);
  if (!use.owns_lock()) return false;
  struct Calling {
    Calling() { onKeptThread = true; }
    ~Calling() { onKeptThread = false; }
  } calling;
  handOut(k, n > 0 ? n - 1 : 0, job, 1, n, false);
  job(0);
  finishCall(k);
  return true;
}

bool KeptJobs::start(unsigned n, std::function<void(unsigned)> job) {
  if (onKeptThread || running_) return false;
  KeptThreads& k = kept();
  if (!k.inUse.try_lock()) return false;
  // Until the jobs are finished this thread holds the kept threads: a call of its own
  // meanwhile (onKeptThreads) finds them busy rather than waiting for itself.
  onKeptThread = true;
  running_ = true;
  job_ = std::move(job);
  handOut(k, n, job_, 0, n, true);
  return true;
}

void KeptJobs::finish() {
  if (!running_) return;
  KeptThreads& k = kept();
  finishCall(k);
  running_ = false;
  onKeptThread = false;
  k.inUse.unlock();
}

}  // namespace peltrix::sheet::detail
