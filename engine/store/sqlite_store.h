#pragma once
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "engine/store/key_value_store.h"
#include "engine/store/memory_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class Log;

/// The durable store: one SQLite file. Every value is read into memory when the file opens and
/// reads are served from there; `commit` writes the keys changed since the last commit (and the
/// deleted ones) in one transaction, synced before it returns, so a process killed at any moment
/// leaves each key with either its old or its new value.
class SqliteStore : public KeyValueStore {
public:
    /// Opens the store at PATH, creating it when absent. A file that is not a sound store (not a
    /// database, damaged, another schema) is renamed to PATH.corrupt-<UTC time>, never
    /// overwritten; the rename is logged in one line and an empty store begins. Returns null,
    /// with ERROR set, only when no store can be opened or created at PATH (or the damaged file
    /// cannot be moved aside).
    static std::unique_ptr<SqliteStore> open(const std::string& path, Log& log, std::string& error);

    /// Closes the file; changes not committed are dropped.
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    int getInt(const std::string& key, int fallback = 0) const override;
    std::string getString(const std::string& key, const std::string& fallback = "") const override;
    void setInt(const std::string& key, int value) override;
    void setString(const std::string& key, const std::string& value) override;
    bool hasKey(const std::string& key) const override;
    void deleteKey(const std::string& key) override;
    bool commit() override;
    bool dirty() const override { return !changed_.empty(); }
    void forEach(const std::function<void(const std::string& key, Type type, int intValue,
                                          const std::string& stringValue)>& visit) const override;

    /// Calls HOOK after every commit that wrote changes (the browser copies the file to lasting
    /// storage then).
    void setAfterCommit(std::function<void()> hook) { afterCommit_ = std::move(hook); }

    /// The file this store lives in.
    const std::string& path() const { return path_; }
    /// Where the damaged file found at open was moved, or empty when the file was sound.
    const std::string& movedAsidePath() const { return movedAside_; }

private:
    SqliteStore(sqlite3* db, std::string path, Log& log);
    bool prepareStatements(std::string& error);
    bool writeChanges(std::string& error);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    std::string path_;
    std::string movedAside_;
    Log* log_;
    MemoryStore values_;
    std::set<std::string> changed_;  // set or deleted since the last commit
    bool commitFailing_ = false;     // log a failing commit once, not every frame
    std::function<void()> afterCommit_;
};

}  // namespace engine
