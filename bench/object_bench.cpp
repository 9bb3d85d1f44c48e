/*
 * Times one full life of a minimal engine object per iteration: created, initialised and released.
 */
#include <benchmark/benchmark.h>

#include "engine/object.h"

namespace {
struct Item : engine::Object {
    bool init() { return true; }
};

void BM_CreateAndRelease(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(engine::create<Item>());
}
BENCHMARK(BM_CreateAndRelease);
}  // namespace
