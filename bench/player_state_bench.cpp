// The player state's load (70 values read from the store, at launch) and save (61 values written,
// after every change), on the store in memory: what the player-state code itself costs.

#include <benchmark/benchmark.h>

#include "app/game_data.h"
#include "engine/store.h"

namespace {

// A store that holds every value, as after a first save.
engine::Ref<gameData> savedOnce() {
    engine::KeyValueStore::shared().reset();
    auto d = engine::create<gameData>();
    d->load();
    d->save();
    return d;
}

void BM_PlayerStateLoad(benchmark::State& state) {
    auto d = savedOnce();
    for (auto _ : state) {
        d->load();
        benchmark::DoNotOptimize(d->nCoin);
    }
}
BENCHMARK(BM_PlayerStateLoad)->Unit(benchmark::kMicrosecond);

void BM_PlayerStateSave(benchmark::State& state) {
    auto d = savedOnce();
    for (auto _ : state) {
        ++d->nCoin;
        d->save();
    }
}
BENCHMARK(BM_PlayerStateSave)->Unit(benchmark::kMicrosecond);

}  // namespace
