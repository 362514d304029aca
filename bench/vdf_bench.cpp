// Throughput of the VDF reader and editor on Steam-like files of about 100 KB, 1 MB and 10 MB.
// Each benchmark also reports "x_memchr": its time over that of one memchr pass across the same
// bytes, measured in the same run (1.0 would be as fast as the scan).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>

#include "steam/vdf.h"
#include "vdf_gen.h"

namespace {

const std::string& text(std::size_t bytes) {
  static std::map<std::size_t, std::string> cache;
  auto it = cache.find(bytes);
  if (it == cache.end()) it = cache.emplace(bytes, bh::bench::vdfGen().config(bytes)).first;
  return it->second;
}

// CPU seconds per memchr pass over the text, for a byte it does not hold (the whole text is
// read). CPU time, as the benchmarks' own rates use, so a busy machine skews both alike.
double memchrSeconds(const std::string& t) {
  static std::map<const std::string*, double> cache;
  if (auto it = cache.find(&t); it != cache.end()) return it->second;
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    // Passes in batches of 64: reading the CPU clock costs more than a pass over 100 KB.
    long n = 0;
    std::clock_t start = std::clock();
    do {
      for (int k = 0; k < 64; ++k) benchmark::DoNotOptimize(std::memchr(t.data(), '\x01', t.size()));
      n += 64;
    } while (std::clock() - start < CLOCKS_PER_SEC / 10);
    best = std::min(best, double(std::clock() - start) / CLOCKS_PER_SEC / double(n));
  }
  return cache[&t] = best;
}

template <typename F>
void run(benchmark::State& state, F f) {
  const std::string& t = text(std::size_t(state.range(0)));
  double scan = memchrSeconds(t);
  std::clock_t start = std::clock();
  for (auto _ : state) f(t);
  double perPass = double(std::clock() - start) / CLOCKS_PER_SEC / double(state.iterations());
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(t.size()));
  state.counters["x_memchr"] = perPass / scan;
}

void Memchr(benchmark::State& state) {
  run(state, [](const std::string& t) { benchmark::DoNotOptimize(std::memchr(t.data(), '\x01', t.size())); });
}
void Lex(benchmark::State& state) {
  run(state, [](const std::string& t) { benchmark::DoNotOptimize(bh::vdfLex(t).toks.data()); });
}
void Locate(benchmark::State& state) {
  run(state, [](const std::string& t) { benchmark::DoNotOptimize(bh::vdfLocate(t).appEnd); });
}
void Apply(benchmark::State& state) {
  run(state, [](const std::string& t) { benchmark::DoNotOptimize(bh::vdfApply(t).data()); });
}

#define SIZES Arg(100 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond)
BENCHMARK(Memchr)->SIZES;
BENCHMARK(Lex)->SIZES;
BENCHMARK(Locate)->SIZES;
BENCHMARK(Apply)->SIZES;

}  // namespace
