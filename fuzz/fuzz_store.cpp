// Store files from anywhere: opened for play or only read, used for what they still hold,
// refused or moved aside, never a crash. Each input is the whole file progress.db.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/store/sqlite_store.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
    static const fs::path dir = [] {
        // In memory when the system offers it: the store syncs, and a disk would set the pace.
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path d = base / ("strokefall-fuzz-store-" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& dir = folder();
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    const std::string path = (dir / "progress.db").string();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::Log log;
    log.setEchoToStderr(false);
    std::string error;
    if (auto look = engine::SqliteStore::openForReading(path, log, error)) {
        look->forEach([](const std::string&, engine::KeyValueStore::Type, int, const std::string&) {});
    }
    // Played on: a save of every kind of change, then the file opened again.
    for (int pass = 0; pass < 2; ++pass) {
        auto store = engine::SqliteStore::open(path, log, error);
        if (!store) break;
        const int launches = store->getInt("data_active_count");
        store->setInt("data_active_count", launches + 1);
        store->setString("data_dl_version", store->getString("data_dl_version") + "x");
        if (store->hasKey("check")) store->deleteKey("check");
        else store->setInt("check", 1);
        store->commit();
        store->settle();
    }
    return 0;
}
