// One full progress save (259 keys committed in one transaction) on a temporary file, plus the
// load that each launch does and a save in which nothing changed.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/sqlite_store.h"

namespace {

// Keeps a store in a temporary folder of its own and removes the folder, with all that is in it,
// at the end of the benchmark.
class TempStore {
public:
    TempStore() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "strokefall-bench-XXXXXX").string();
        // mkdtemp writes the final name into the string it is given, so dir_ is set only after it
        // succeeds; an empty dir_ tells the destructor that there is nothing to remove.
        if (mkdtemp(tmpl.data())) dir_ = tmpl;
        log_.setEchoToStderr(false);
    }
    ~TempStore() {
        // The store was opened with log_ and has its file in this folder, so it goes before both.
        // Left to the members' own order, log_ would be destroyed first.
        store.reset();
        // With an error code, a removal that fails does not throw out of the destructor.
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    bool open() {
        // Lets go of the previous store first, so a repeated call is a true reopen and not a
        // second store on the same file.
        store.reset();
        std::string error;
        store = engine::SqliteStore::open(dir_ + "/progress.db", log_, error);
        return store != nullptr;
    }

    std::unique_ptr<engine::SqliteStore> store;

private:
    std::string dir_;
    engine::Log log_;
};

const std::vector<std::string>& statusKeys() {
    // Built at the first call and kept, so later saves spend no time on making the names.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (int i = 0; i < 256; ++i) k.push_back("data_stage_status[" + std::to_string(i) + "]");
        return k;
    }();
    return keys;
}

// Three single keys and 256 status keys make the 259. Each value follows from VALUE: the same
// number again changes nothing, the next number changes them all.
void saveProgress(engine::KeyValueStore& s, int value) {
    s.setInt("data_active_count", value);
    s.setString("data_dl_version", "1.0." + std::to_string(value));
    s.setInt("data_current_stage", value);
    for (const std::string& k : statusKeys()) s.setInt(k, value);
}

void BM_ProgressSave(benchmark::State& state) {
    TempStore t;
    if (!t.open()) return state.SkipWithError("cannot open a store");
    int value = 0;
    for (auto _ : state) {
        saveProgress(*t.store, ++value);  // every value changes, so all 259 keys are written
        if (!t.store->commit()) return state.SkipWithError("commit failed");
    }
}
BENCHMARK(BM_ProgressSave)->Unit(benchmark::kMicrosecond);

void BM_ProgressSaveUnchanged(benchmark::State& state) {
    TempStore t;
    if (!t.open()) return state.SkipWithError("cannot open a store");
    // Committed before the timing starts, so the saves in the loop repeat what is already stored.
    saveProgress(*t.store, 1);
    t.store->commit();
    for (auto _ : state) {
        saveProgress(*t.store, 1);
        benchmark::DoNotOptimize(t.store->commit());
    }
}
BENCHMARK(BM_ProgressSaveUnchanged)->Unit(benchmark::kMicrosecond);

void BM_ProgressLoad(benchmark::State& state) {
    TempStore t;
    if (!t.open()) return state.SkipWithError("cannot open a store");
    saveProgress(*t.store, 1);
    t.store->commit();
    for (auto _ : state) {
        // Drops the store of the pass before as well, so the time covers closing, opening and one
        // read.
        if (!t.open()) return state.SkipWithError("reopen failed");
        benchmark::DoNotOptimize(t.store->getInt("data_current_stage"));
    }
}
BENCHMARK(BM_ProgressLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
