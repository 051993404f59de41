#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace qr {

// Threads worth starting for `jobs` independent pieces of drawing work: one each, up to the cores, at most eight.
inline size_t WorkerThreads(size_t jobs) {
  return std::min<size_t>({jobs, static_cast<size_t>(std::max(1u, std::thread::hardware_concurrency())), 8});
}

// Calls each(k) for every k below `count`, on WorkerThreads(count) threads, this one among them, and returns when
// all are done. Each k is taken by one thread; `each` must be safe to call on several at once.
template <class Each>
void ForEachOnThreads(size_t count, Each&& each) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t k; (k = next.fetch_add(1)) < count;) each(k);
  };
  std::vector<std::thread> pool;
  for (size_t t = 1, n = WorkerThreads(count); t < n; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
}

}  // namespace qr
