#include "engine/store/sqlite_store.h"

#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <utility>

#include "engine/core/log.h"

namespace engine {

namespace {

constexpr int kSchemaVersion = 1;
constexpr int kTypeInt = 0;
constexpr int kTypeString = 1;

constexpr const char* kCreateSchema =
    "CREATE TABLE kv("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type INTEGER NOT NULL CHECK(type IN (0, 1)),"
    " ival INTEGER,"
    " sval TEXT"
    ") WITHOUT ROWID";
constexpr const char* kUpsert =
    "INSERT INTO kv(key, type, ival, sval) VALUES(?1, ?2, ?3, ?4) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, ival = excluded.ival, sval = excluded.sval";
constexpr const char* kErase = "DELETE FROM kv WHERE key = ?1";

// How an attempt to open the file ended: a content fault is grounds to move the file aside;
// anything else (permissions, locks, I/O) must leave it where it is.
enum class Outcome { Ok, Damaged, Failed };

Outcome classify(int rc) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
            return Outcome::Damaged;
        default:
            return Outcome::Failed;
    }
}

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

std::string describe(sqlite3* db, int rc) {
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return msg + " (code " + std::to_string(rc) + ")";
}

Outcome exec(sqlite3* db, const char* sql, std::string& why) {
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (rc == SQLITE_OK) return Outcome::Ok;
    why = std::string(err ? err : sqlite3_errstr(rc)) + " (code " + std::to_string(rc) + ")";
    sqlite3_free(err);
    return classify(rc);
}

/// Runs SQL that yields one row; TEXT (when given) receives its first column as text and
/// NUMBER its first column as an integer.
Outcome queryOne(sqlite3* db, const char* sql, std::string* text, long long* number, std::string& why) {
    Statement s;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s.stmt, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(s.stmt);
    if (rc != SQLITE_ROW) {
        why = describe(db, rc);
        return classify(rc);
    }
    if (text) {
        const unsigned char* t = sqlite3_column_text(s.stmt, 0);
        *text = t ? reinterpret_cast<const char*>(t) : "";
    }
    if (number) *number = sqlite3_column_int64(s.stmt, 0);
    return Outcome::Ok;
}

Outcome createSchemaIfEmpty(sqlite3* db, std::string& why) {
    long long objects = 0, version = 0;
    Outcome o = queryOne(db, "SELECT count(*) FROM sqlite_schema", nullptr, &objects, why);
    if (o != Outcome::Ok) return o;
    o = queryOne(db, "PRAGMA user_version", nullptr, &version, why);
    if (o != Outcome::Ok) return o;
    if (objects != 0 || version != 0) return Outcome::Ok;

    // Checked again under the write lock: another process may be creating it right now.
    if ((o = exec(db, "BEGIN IMMEDIATE", why)) != Outcome::Ok) return o;
    o = queryOne(db, "SELECT count(*) FROM sqlite_schema", nullptr, &objects, why);
    if (o == Outcome::Ok && objects == 0) {
        o = exec(db, kCreateSchema, why);
        if (o == Outcome::Ok)
            o = exec(db, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str(), why);
    }
    if (o == Outcome::Ok) o = exec(db, "COMMIT", why);
    if (o != Outcome::Ok && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return o;
}

Outcome loadValues(sqlite3* db, MemoryStore& values, std::string& why) {
    long long version = 0;
    Outcome o = queryOne(db, "PRAGMA user_version", nullptr, &version, why);
    if (o != Outcome::Ok) return o;
    if (version != kSchemaVersion) {
        why = "unknown schema version " + std::to_string(version);
        return Outcome::Damaged;
    }
    Statement s;
    int rc = sqlite3_prepare_v2(db, "SELECT key, type, ival, sval FROM kv", -1, &s.stmt, nullptr);
    if (rc != SQLITE_OK) {
        why = "unexpected schema: " + describe(db, rc);
        // A missing table or column means a file of some other layout, not a passing fault.
        return (rc & 0xff) == SQLITE_ERROR ? Outcome::Damaged : classify(rc);
    }
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        const char* k = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0));
        std::string key(k ? k : "", static_cast<std::size_t>(sqlite3_column_bytes(s.stmt, 0)));
        int type = sqlite3_column_int(s.stmt, 1);
        if (type == kTypeInt && sqlite3_column_type(s.stmt, 2) == SQLITE_INTEGER) {
            sqlite3_int64 v = sqlite3_column_int64(s.stmt, 2);
            if (v >= INT_MIN && v <= INT_MAX) {
                values.setInt(key, static_cast<int>(v));
                continue;
            }
        } else if (type == kTypeString && sqlite3_column_type(s.stmt, 3) == SQLITE_TEXT) {
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 3));
            values.setString(key, std::string(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(s.stmt, 3))));
            continue;
        }
        why = "malformed value under key \"" + key + "\"";
        return Outcome::Damaged;
    }
    if (rc != SQLITE_DONE) {
        why = describe(db, rc);
        return classify(rc);
    }
    values.commit();
    return Outcome::Ok;
}

/// One attempt to open PATH as a store; on success DB is open and VALUES holds every key.
Outcome openAndLoad(const std::string& path, sqlite3*& db, MemoryStore& values, std::string& why) {
    db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    Outcome o = Outcome::Ok;
    if (rc != SQLITE_OK) {
        why = describe(db, rc);
        o = classify(rc);
    } else {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 1000);
        if (sqlite3_db_readonly(db, "main") == 1) {
            // Opened read-only by the system: play would go on but nothing could be saved.
            why = "the file cannot be written";
            o = Outcome::Failed;
        }
    }
    if (o == Outcome::Ok) {
        // The write-ahead log with full syncs: a commit is durable when it returns, and a
        // commit cut short leaves no trace after recovery.
        std::string mode;
        o = queryOne(db, "PRAGMA journal_mode = WAL", &mode, nullptr, why);
        if (o == Outcome::Ok) o = exec(db, "PRAGMA synchronous = FULL", why);
        if (o == Outcome::Ok) {
            std::string verdict;
            o = queryOne(db, "PRAGMA integrity_check(1)", &verdict, nullptr, why);
            if (o == Outcome::Ok && verdict != "ok") {
                why = "integrity check: " + verdict;
                o = Outcome::Damaged;
            }
        }
        if (o == Outcome::Ok) o = createSchemaIfEmpty(db, why);
        if (o == Outcome::Ok) o = loadValues(db, values, why);
    }
    if (o != Outcome::Ok) {
        sqlite3_close_v2(db);
        db = nullptr;
        values = MemoryStore();
    }
    return o;
}

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

/// Renames PATH (with its journal files) to a fresh PATH.corrupt-<time> name; DEST gets it.
bool moveAside(const std::string& path, std::string& dest, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string base = path + ".corrupt-" + utcStamp();
    dest = base;
    for (int n = 2; fs::exists(dest, ec) || fs::exists(dest + "-wal", ec); ++n) dest = base + "-" + std::to_string(n);
    fs::rename(path, dest, ec);
    if (ec) {
        error = "cannot move the damaged store " + path + " aside: " + ec.message();
        return false;
    }
    // A journal left beside the old file must not be replayed into the new one.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        if (!fs::exists(path + suffix, ec)) continue;
        fs::rename(path + suffix, dest + suffix, ec);
        if (ec) {
            error = "cannot move " + path + suffix + " aside: " + ec.message();
            return false;
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& path, Log& log, std::string& error) {
    sqlite3* db = nullptr;
    MemoryStore values;
    std::string why;
    std::string movedTo;
    Outcome o = openAndLoad(path, db, values, why);
    if (o == Outcome::Damaged) {
        if (!moveAside(path, movedTo, error)) return nullptr;
        log.line("store: " + path + " is unusable (" + why + "); moved aside to " + movedTo +
                 ", starting with an empty store");
        o = openAndLoad(path, db, values, why);
    }
    if (o != Outcome::Ok) {
        error = "cannot open the store " + path + ": " + why;
        return nullptr;
    }
    std::unique_ptr<SqliteStore> store(new SqliteStore(db, path, log));
    store->values_ = std::move(values);
    store->movedAside_ = std::move(movedTo);
    if (!store->prepareStatements(error)) return nullptr;
    return store;
}

SqliteStore::SqliteStore(sqlite3* db, std::string path, Log& log) : db_(db), path_(std::move(path)), log_(&log) {}

SqliteStore::~SqliteStore() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(erase_);
    sqlite3_close_v2(db_);
}

bool SqliteStore::prepareStatements(std::string& error) {
    int rc = sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v3(db_, kErase, -1, SQLITE_PREPARE_PERSISTENT, &erase_, nullptr);
    if (rc != SQLITE_OK) {
        error = "cannot prepare the store's statements for " + path_ + ": " + describe(db_, rc);
        return false;
    }
    return true;
}

int SqliteStore::getInt(const std::string& key, int fallback) const { return values_.getInt(key, fallback); }

std::string SqliteStore::getString(const std::string& key, const std::string& fallback) const {
    return values_.getString(key, fallback);
}

void SqliteStore::setInt(const std::string& key, int value) {
    const MemoryStore::Value* v = values_.find(key);
    if (v && v->type == Type::Int && v->intValue == value) return;
    values_.setInt(key, value);
    changed_.insert(key);
}

void SqliteStore::setString(const std::string& key, const std::string& value) {
    const MemoryStore::Value* v = values_.find(key);
    if (v && v->type == Type::String && v->stringValue == value) return;
    values_.setString(key, value);
    changed_.insert(key);
}

bool SqliteStore::hasKey(const std::string& key) const { return values_.hasKey(key); }

void SqliteStore::deleteKey(const std::string& key) {
    if (!values_.hasKey(key)) return;
    values_.deleteKey(key);
    changed_.insert(key);
}

void SqliteStore::forEach(const std::function<void(const std::string& key, Type type, int intValue,
                                                   const std::string& stringValue)>& visit) const {
    values_.forEach(visit);
}

bool SqliteStore::commit() {
    if (changed_.empty()) return true;
    std::string why;
    if (!writeChanges(why)) {
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        if (!commitFailing_) log_->line("store: saving to " + path_ + " failed, will retry: " + why);
        commitFailing_ = true;
        return false;
    }
    changed_.clear();
    values_.commit();
    commitFailing_ = false;
    if (afterCommit_) afterCommit_();
    return true;
}

bool SqliteStore::writeChanges(std::string& why) {
    if (exec(db_, "BEGIN IMMEDIATE", why) != Outcome::Ok) return false;
    for (const std::string& key : changed_) {
        const MemoryStore::Value* v = values_.find(key);
        sqlite3_stmt* s = v ? upsert_ : erase_;
        sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (v) {
            bool isInt = v->type == Type::Int;
            sqlite3_bind_int(s, 2, isInt ? kTypeInt : kTypeString);
            if (isInt) {
                sqlite3_bind_int(s, 3, v->intValue);
                sqlite3_bind_null(s, 4);
            } else {
                sqlite3_bind_null(s, 3);
                sqlite3_bind_text64(s, 4, v->stringValue.data(), v->stringValue.size(), SQLITE_STATIC, SQLITE_UTF8);
            }
        }
        int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE) why = describe(db_, rc);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (rc != SQLITE_DONE) return false;
    }
    return exec(db_, "COMMIT", why) == Outcome::Ok;
}

}  // namespace engine
