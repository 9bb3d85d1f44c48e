#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/store.h"

namespace {

namespace fs = std::filesystem;

// A player-state save: 61 values of mixed types (ints, doubles, bools, strings), then the
// end-of-frame commit, on a real file.
void save(engine::KeyValueStore& store, int round) {
    for (int i = 0; i < 28; ++i) store.setInt("int" + std::to_string(i), round + i);
    for (int i = 0; i < 3; ++i) store.setDouble("double" + std::to_string(i), 1718000000.5 + round);
    for (int i = 0; i < 8; ++i) store.setBool("bool" + std::to_string(i), (round + i) % 2 == 0);
    for (int i = 0; i < 22; ++i) store.setString("string" + std::to_string(i), "value " + std::to_string(round));
}

struct BenchFile {
    fs::path dir = fs::temp_directory_path() / ("nuvora_store_bench_" + std::to_string(getpid()));
    engine::KeyValueStore store;
    BenchFile() { store.open((dir / "store.db").string()); }
    ~BenchFile() {
        store.close();
        fs::remove_all(dir);
    }
};

// Every value changed since the last frame: the worst case.
void BM_SaveChanged61AndCommit(benchmark::State& state) {
    BenchFile file;
    int round = 0;
    for (auto _ : state) {
        save(file.store, ++round);
        file.store.commit();
    }
}
BENCHMARK(BM_SaveChanged61AndCommit)->Unit(benchmark::kMicrosecond);

// The usual case: a save after one balance changed.
void BM_SaveOneChangedOf61AndCommit(benchmark::State& state) {
    BenchFile file;
    save(file.store, 0);
    file.store.commit();
    int round = 0;
    for (auto _ : state) {
        save(file.store, 0);
        file.store.setInt("int0", ++round);
        file.store.commit();
    }
}
BENCHMARK(BM_SaveOneChangedOf61AndCommit)->Unit(benchmark::kMicrosecond);

}  // namespace
