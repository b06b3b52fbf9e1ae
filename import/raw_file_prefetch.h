// The raw files of a batch (one file per analysis) located and read on a few
// threads ahead of the import, which takes them in the order of the list.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "import/laser_raw_file.h"
#include "sheet/side_by_side.h"
#include "sheet/value.h"

namespace peltrix {

// The raw files of the analyses located and read ahead of the import loop on a
// few threads, at most `ahead` files beyond the one the loop takes (and no more
// once the readings read ahead hold `aheadBytes`: large files), so that the
// loop finds each file located and read (or the reason it could not be) when it
// comes to it. Locating and reading a file are the same calls as the loop would
// make; the loop still places the readings, asks its questions and names its
// sheets in order. The loop's thread wakes a reading thread only where one
// waits for room, and is woken only when it waits for a file.
class RawFilePrefetch {
 public:
  using Locate = std::function<std::filesystem::path(std::size_t)>;
  RawFilePrefetch(std::size_t count, Locate locate, std::size_t threads, std::size_t ahead, std::size_t aheadBytes,
                  const RawFileLimits& limits)
      : locate_(std::move(locate)),
        slots_(count),
        ahead_(std::max<std::size_t>(ahead, 1)),
        aheadBytes_(aheadBytes),
        limits_(limits) {
    // (Fewer threads where the system gives no more; none at all fails, as a thread not started does.)
    if (workers_.start(unsigned(std::min(threads, count)), [this](unsigned) { work(); }) == 0 && threads > 0 &&
        count > 0)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                              "no thread to read the raw files ahead");
  }
  ~RawFilePrefetch() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    room_.notify_all();
    workers_.end();
  }
  RawFilePrefetch(const RawFilePrefetch&) = delete;
  RawFilePrefetch& operator=(const RawFilePrefetch&) = delete;

  // Where the raw file of analysis i (0-based, taken in order) stands; throws what
  // locating it threw.
  std::filesystem::path file(std::size_t i) {
    const Slot& slot = wait(i);
    slot.locateFailure.rethrow();
    return slot.file;
  }
  // Whether `file` is a regular file, as the reading thread found it (asked again
  // for another file).
  bool isRegularFile(std::size_t i, const std::filesystem::path& file) {
    const Slot& slot = wait(i);
    if (slot.locateFailure || slot.file != file) {
      std::error_code ec;
      return std::filesystem::is_regular_file(file, ec);
    }
    return slot.regular;
  }
  // The reading of file i; throws what reading it threw. Another file than the
  // one read ahead is read here.
  LaserRawFile take(std::size_t i, const std::filesystem::path& file) {
    Slot& slot = wait(i);
    if (slot.locateFailure || slot.file != file || !slot.regular) return readLaserRawFile(file, limits_);
    slot.failure.rethrow();
    return std::move(slot.raw);
  }
  // What is left of file i's reading once the loop has placed it (its columns
  // moved into the sheet; the labels, notes and the column list remain, a few
  // KB): kept until the reading threads have ended, and freed with the slots.
  // The reading threads allocated it in the allocator's heaps they share; a
  // free there while they read waits for whichever thread holds that heap as
  // it maps fresh memory (on the loop's thread, what every reading thread
  // waits for; on another reading thread, a stop for it).
  // A column the sheet did not take as it stands (it copied the values) is freed
  // here, so that no more than those few KB a file are kept.
  void giveBack(std::size_t i, LaserRawFile&& rest) {
    for (auto& c : rest.lines.cols)
      if (c.capacity() != 0) std::vector<sheet::Value>().swap(c);
    slots_[i].raw = std::move(rest);
  }

 private:
  struct Slot {
    bool done = false;
    std::filesystem::path file;
    sheet::Failure locateFailure;  // on a reading thread, thrown by the loop's
    bool regular = false;
    LaserRawFile raw;
    sheet::Failure failure;
    std::size_t bytes = 0;  // what its readings hold, counted in heldAhead_ until the loop comes to it
  };
  // The memory the readings of a file hold (their cells).
  static std::size_t bytesOf(const LaserRawFile& raw) {
    std::size_t n = 0;
    for (const auto& c : raw.lines.cols) n += c.size();
    return n * sizeof(sheet::Value);
  }
  // (When the readings ahead hold too much there is no room: nothing is read
  // ahead of the file the loop is at then, so the loop's file is never kept waiting.)
  bool roomFor(std::size_t k) const {
    return k < slots_.size() && k <= taken_ + ahead_ && heldAhead_ <= aheadBytes_;
  }
  // Room enough to wake a waiting reading thread for: a few files, or the last ones.
  // (Never more than the window: a file the loop waits for always leaves room.)
  bool roomToWake() const {
    return next_ < slots_.size() && roomFor(std::min(next_ + std::min(kWakeRoom - 1, ahead_), slots_.size() - 1));
  }
  // Slot i once its file is located and read; the loop has come to file i.
  Slot& wait(std::size_t i) {
    std::unique_lock<std::mutex> lock(m_);
    if (i > taken_) {
      for (std::size_t k = taken_ + 1; k <= i; ++k) heldAhead_ -= std::exchange(slots_[k].bytes, 0);
      taken_ = i;
      if (idle_ > 0 && roomToWake()) room_.notify_one();
    }
    if (!slots_[i].done) {
      waitingFor_ = i;
      done_.wait(lock, [&] { return slots_[i].done; });
      waitingFor_ = kNone;
    }
    return slots_[i];
  }
  void work() {
    for (;;) {
      std::size_t i = 0;
      {
        std::unique_lock<std::mutex> lock(m_);
        if (!stop_ && !roomFor(next_)) {
          ++idle_;
          room_.wait(lock, [&] { return stop_ || roomToWake(); });
          --idle_;
        }
        if (stop_) return;
        i = next_++;
        if (idle_ > 0 && roomToWake()) room_.notify_one();  // room for more than this one
      }
      Slot slot;
      slot.locateFailure.run([&] { slot.file = locate_(i); });
      if (!slot.locateFailure) {
        slot.failure.run([&] {
          std::error_code ec;
          // A missing file is the loop's to report: it finds it missing itself.
          slot.regular = !slot.file.empty() && std::filesystem::is_regular_file(slot.file, ec);
          if (slot.regular) slot.raw = readLaserRawFile(slot.file, limits_);
        });
      }
      slot.done = true;
      const std::size_t bytes = bytesOf(slot.raw);
      bool wake = false;
      {
        std::lock_guard<std::mutex> lock(m_);
        slots_[i] = std::move(slot);
        if (i > taken_) heldAhead_ += slots_[i].bytes = bytes;
        wake = waitingFor_ == i;
      }
      if (wake) done_.notify_one();
    }
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1), kWakeRoom = 4;
  Locate locate_;
  std::vector<Slot> slots_;
  std::size_t ahead_;
  std::size_t aheadBytes_;
  RawFileLimits limits_;
  std::size_t next_ = 0, taken_ = 0, idle_ = 0, waitingFor_ = kNone;
  std::size_t heldAhead_ = 0;  // what the readings read ahead of the loop's file hold
  bool stop_ = false;
  std::mutex m_;
  std::condition_variable room_, done_;
  sheet::Beside workers_;
};

}  // namespace peltrix
