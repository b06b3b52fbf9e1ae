#pragma once
// Work over many independent items (analyses, elements, sheets) on several threads.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "sheet/workbook.h"

namespace peltrix {

namespace detail {

// The number of processors, asked once (the C library reads the system's list of them on
// every call).
inline unsigned sideBySideCores() {
  static const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return cores;
}

}  // namespace detail

// Calls fn(k) for every k in [0, count), side by side on up to eight threads (one per core),
// each item once. Each item's work must touch only what is its own (its own sheet's cells
// or reads of sheets nobody writes meanwhile, its own slot of a result vector): the caller
// merges the slots in order afterwards, so what it makes does not depend on the threads.
// A failure of an item is thrown on the calling thread once all are done; of several, the
// one of the first item in order, as a loop would have thrown it.
template <class Fn>
void sideBySide(std::size_t count, Fn&& fn) {
  const std::size_t threads = std::min<std::size_t>({count, 8, std::size_t(detail::sideBySideCores())});
  if (threads <= 1) {
    for (std::size_t k = 0; k < count; ++k) fn(k);
    return;
  }
  std::vector<std::exception_ptr> failures(count);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t k; (k = next.fetch_add(1)) < count;) {
      try {
        fn(k);
      } catch (...) {
        failures[k] = std::current_exception();
      }
    }
  };
  // On the engine's kept threads where they are free: starting threads maps their stacks,
  // which waits while another thread holds the process's memory map (such as the one
  // making the program's heap resident).
  const std::function<void(unsigned)> job = [&](unsigned) { work(); };
  if (!sheet::onEngineThreads(unsigned(threads), job)) {
    std::vector<std::thread> workers;
    workers.reserve(threads - 1);
    for (std::size_t w = 1; w < threads; ++w) {
      try {
        workers.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // no further thread to be had: those started (and this one) take the rest
      }
    }
    work();
    for (std::thread& w : workers) w.join();
  }
  for (const std::exception_ptr& e : failures)
    if (e) std::rethrow_exception(e);
}

}  // namespace peltrix
