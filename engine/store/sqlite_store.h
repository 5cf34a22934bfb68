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
/// deleted ones) in one transaction. The file is kept in write-ahead-log mode without a full sync
/// per commit: a commit that returned has reached the system, so a process killed at any moment
/// leaves each key with its old or its new value and loses no save reported done; `settle` (on
/// pause and quit) syncs it to the disk.
class SqliteStore : public KeyValueStore {
public:
    /// Opens the store at PATH for play, creating it when absent. What cannot be used is kept:
    /// - a key whose value cannot be read (a real, text or nothing in an integer key, a blob,
    ///   an integer beyond 32 bits) reads as absent and is logged once by name; every other key
    ///   is kept, and the next write of that key repairs it;
    /// - a file written by a newer version is opened read-only with one log line: its values
    ///   are read as far as this version understands them, nothing is ever written to it;
    /// - only a file that SQLite cannot open or finds damaged, or that holds no store, is renamed
    ///   to PATH.corrupt-<UTC time> (never overwritten); the keys that could still be read go
    ///   into a fresh store, and the log line names the moved file.
    /// Returns null, with ERROR set, only when no store can be opened or created at PATH (or
    /// the damaged file cannot be moved aside).
    static std::unique_ptr<SqliteStore> open(const std::string& path, Log& log, std::string& error);

    /// Opens the store at PATH only to read it (a dump, a second look while the game runs):
    /// never creates, repairs, moves or writes the file, whatever it holds. Unreadable values
    /// are logged and left out, as in `open`. A missing file gives an empty store. Null with
    /// ERROR when SQLite cannot read the file.
    static std::unique_ptr<SqliteStore> openForReading(const std::string& path, Log& log, std::string& error);

    /// Closes the file; changes not committed are dropped.
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    int getInt(const std::string& key, int fallback = 0) const override;
    std::string getString(const std::string& key, const std::string& fallback = "") const override;
    void setInt(const std::string& key, int value) override;
    void setString(const std::string& key, const std::string& value) override;
    /// Whether KEY is in the store; a key whose value could not be read counts (and reads as
    /// the fallback).
    bool hasKey(const std::string& key) const override;
    void deleteKey(const std::string& key) override;
    /// Read-only stores write nothing: a commit with changes pending returns false.
    bool commit() override;
    bool dirty() const override { return !changed_.empty(); }
    void settle() override;
    void forEach(const std::function<void(const std::string& key, Type type, int intValue,
                                          const std::string& stringValue)>& visit) const override;

    /// Calls HOOK after every commit that wrote changes (the browser copies the file to lasting
    /// storage then).
    void setAfterCommit(std::function<void()> hook) { afterCommit_ = std::move(hook); }

    /// The file this store lives in.
    const std::string& path() const { return path_; }
    /// Where the damaged file found at open was moved, or empty when the file was sound.
    const std::string& movedAsidePath() const { return movedAside_; }
    /// Whether the store never writes (a newer version's file, or opened for reading).
    bool readOnly() const { return readOnly_; }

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
    std::set<std::string> unreadable_;  // in the file with a value that could not be read
    std::set<std::string> changed_;     // set or deleted since the last commit
    std::function<void()> afterCommit_;
    bool readOnly_ = false;
    bool commitFailing_ = false;  // log a failing commit once, not every frame
};

}  // namespace engine
