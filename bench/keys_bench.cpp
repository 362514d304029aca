// The key monitor's own cost: one poll with six bound keys and one capture poll (time and
// allocations), the CPU time per second of real polling, and the latency from a key change to the
// text reaching post.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <new>
#include <thread>
#include <vector>

#include "voice/keys.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

// Counts every allocation of the process, so a poll's own can be read off.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace bh {
namespace {

// Keys that never change, for the poll's own cost.
class stillKeys : public keySource {
 public:
  bool down(int) override { return false; }
  std::string name(int) override { return "A"; }
  void sleep(int) override {}
};

const keySlots sixBound = {65, 66, 67, 68, 69, 70};

void BM_SlotPollSixKeys(benchmark::State& state) {
  keyShared shared;
  shared.bind(sixBound);
  stillKeys keys;
  hkMonitor monitor;
  postFn post = [](std::string) {};
  monitor.poll(shared, keys, post);
  long before = allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(monitor.poll(shared, keys, post));
  state.counters["allocs/poll"] = double(allocations.load() - before) / double(state.iterations());
  state.counters["polls/s"] = 1000.0 / hkBoundMs;
}
BENCHMARK(BM_SlotPollSixKeys);

void BM_CapturePoll(benchmark::State& state) {
  keyShared shared;
  shared.setCapture(true);
  stillKeys keys;
  hkMonitor monitor;
  postFn post = [](std::string) {};
  monitor.poll(shared, keys, post);  // the baseline
  long before = allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(monitor.poll(shared, keys, post));
  state.counters["allocs/poll"] = double(allocations.load() - before) / double(state.iterations());
  state.counters["polls/s"] = 1000.0 / hkCaptureMs;
}
BENCHMARK(BM_CapturePoll);

double threadCpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Real sleeping; a key flips at times the benchmark sets, and the run ends when asked.
class liveKeys : public keySource {
 public:
  std::atomic<bool> pressed{false}, stop{false};
  bool down(int code) override { return code == 65 && pressed.load(); }
  std::string name(int) override { return "A"; }
  void sleep(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  bool running() const { return !stop; }
};

// The monitor's own CPU time per second of wall time, polling for real with real sleeps. The
// baseline thread only sleeps the same 10 ms intervals: what waking up costs by itself.
void cpuPerSecond(benchmark::State& state, bool capture, bool sleepOnly = false) {
  for (auto _ : state) {
    keyShared shared;
    shared.bind(sixBound);
    shared.setCapture(capture);
    liveKeys keys;
    double cpu = 0;
    auto start = std::chrono::steady_clock::now();
    std::thread monitor([&] {
      double begin = threadCpuSeconds();
      if (sleepOnly)
        while (keys.running()) keys.sleep(hkBoundMs);
      else
        hkLoop(shared, keys, [](std::string) {}, [&] { return keys.running(); });
      cpu = threadCpuSeconds() - begin;
    });
    std::this_thread::sleep_for(std::chrono::seconds(2));
    keys.stop = true;
    monitor.join();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(wall);
    state.counters["cpu_us_per_s"] = cpu / wall * 1e6;
  }
}
void BM_CpuPerSecondSixKeys(benchmark::State& state) { cpuPerSecond(state, false); }
void BM_CpuPerSecondCapturing(benchmark::State& state) { cpuPerSecond(state, true); }
void BM_CpuPerSecondSleepOnly(benchmark::State& state) { cpuPerSecond(state, false, true); }
BENCHMARK(BM_CpuPerSecondSleepOnly)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpuPerSecondSixKeys)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpuPerSecondCapturing)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// From the moment a key changes to the moment its text reaches post, over many presses and
// releases at times that do not line up with the polls.
void BM_KeyToPostLatency(benchmark::State& state) {
  for (auto _ : state) {
    keyShared shared;
    shared.bind(sixBound);
    liveKeys keys;
    std::atomic<long> changedAt{0}, postedAt{0};
    auto nowUs = [] {
      return long(std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now().time_since_epoch()).count());
    };
    std::thread monitor([&] {
      hkLoop(shared, keys, [&](std::string) { postedAt = nowUs(); }, [&] { return keys.running(); });
    });
    std::vector<double> lat;
    std::srand(7);
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(20000 + std::rand() % 13000));
      postedAt = 0;
      changedAt = nowUs();
      keys.pressed = !keys.pressed;
      while (postedAt == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
      lat.push_back(double(postedAt - changedAt) / 1000.0);
    }
    keys.stop = true;
    monitor.join();
    double sum = 0, worst = 0;
    for (double l : lat) sum += l, worst = std::max(worst, l);
    state.SetIterationTime(sum / 1000.0 / double(lat.size()));
    state.counters["mean_ms"] = sum / double(lat.size());
    state.counters["max_ms"] = worst;
  }
}
BENCHMARK(BM_KeyToPostLatency)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bh
