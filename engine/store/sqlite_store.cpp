#include "engine/store/sqlite_store.h"

#include <sqlite3.h>

#include <cctype>
#include <climits>
#include <ctime>
#include <filesystem>
#include <utility>
#include <vector>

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
constexpr const char* kSelectAll = "SELECT key, type, ival, sval FROM kv";
constexpr const char* kUpsert =
    "INSERT INTO kv(key, type, ival, sval) VALUES(?1, ?2, ?3, ?4) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, ival = excluded.ival, sval = excluded.sval";
constexpr const char* kErase = "DELETE FROM kv WHERE key = ?1";

// How an attempt to read the file ended. Damaged: SQLite cannot read it as a store (not a
// database, damaged, no store table), grounds to move it aside. Failed: anything else
// (permissions, locks, I/O), which must leave the file where it is.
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

    // Checked again under the write lock, in case another connection is creating it.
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

/// What the rows of a file gave: the readable values, the keys whose value was not, and one
/// log line for each row left out.
struct Rows {
    MemoryStore values;
    std::set<std::string> unreadable;
    std::vector<std::string> notes;
};

const char* kindOf(int columnType) {
    switch (columnType) {
        case SQLITE_INTEGER: return "an integer";
        case SQLITE_FLOAT: return "a real number";
        case SQLITE_TEXT: return "text";
        case SQLITE_BLOB: return "a blob";
        default: return "no value";
    }
}

/// Why the value of the current row of S cannot be taken as it stands, or null when it can
/// (then it is put into ROWS under KEY).
const char* takeValue(sqlite3_stmt* s, const std::string& key, Rows& rows) {
    if (sqlite3_column_type(s, 1) != SQLITE_INTEGER) return "a value of no known type";
    const sqlite3_int64 type = sqlite3_column_int64(s, 1);
    if (type == kTypeInt) {
        const int kind = sqlite3_column_type(s, 2);
        if (kind != SQLITE_INTEGER) return kindOf(kind);
        const sqlite3_int64 v = sqlite3_column_int64(s, 2);
        if (v < INT_MIN || v > INT_MAX) return "an integer beyond 32 bits";
        rows.values.setInt(key, static_cast<int>(v));
        return nullptr;
    }
    if (type == kTypeString) {
        const int kind = sqlite3_column_type(s, 3);
        if (kind != SQLITE_TEXT) return kindOf(kind);
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
        rows.values.setString(key, std::string(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 3))));
        return nullptr;
    }
    return "a value of no known type";
}

/// A file's own definitions are not the game's: no schema edits through SQL, and no function
/// with effects run from the file's views or triggers.
void distrustTheFile(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
}

/// Reads every row of the store table into ROWS, one key at a time: a row that cannot be read
/// is left out with a note and the rest are kept. Stops at the first fault of the file itself,
/// keeping what was read before it.
Outcome readRows(sqlite3* db, const std::string& path, Rows& rows, std::string& why) {
    // The rows come from the table itself: a view of that name would run a query of the file's
    // own instead, and one can be written never to end.
    std::string kind;
    if (Outcome o = queryOne(db, "SELECT coalesce((SELECT type FROM sqlite_schema WHERE name = 'kv'), '')", &kind,
                             nullptr, why);
        o != Outcome::Ok)
        return o;
    if (!kind.empty() && kind != "table") {
        why = "its store is a " + kind + ", not a table";
        return Outcome::Damaged;
    }
    Statement s;
    int rc = sqlite3_prepare_v2(db, kSelectAll, -1, &s.stmt, nullptr);
    if (rc != SQLITE_OK) {
        why = "it holds no store: " + describe(db, rc);
        // A missing table or column means a file of some other layout, not a passing fault.
        return (rc & 0xff) == SQLITE_ERROR ? Outcome::Damaged : classify(rc);
    }
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        if (sqlite3_column_type(s.stmt, 0) != SQLITE_TEXT) {
            rows.notes.push_back("store: " + path + " has a row whose key is not text; it is left out");
            continue;
        }
        const char* k = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0));
        std::string key(k ? k : "", static_cast<std::size_t>(sqlite3_column_bytes(s.stmt, 0)));
        const bool intKey = sqlite3_column_int64(s.stmt, 1) == kTypeInt;
        if (const char* wrong = takeValue(s.stmt, key, rows)) {
            rows.unreadable.insert(key);
            rows.notes.push_back("store: key \"" + key + "\" in " + path + " holds " + wrong + ", not " +
                                 (intKey ? "a 32-bit integer" : "a string") + "; it reads as absent");
        }
    }
    if (rc != SQLITE_DONE) {
        why = describe(db, rc);
        return classify(rc);
    }
    rows.values.commit();
    return Outcome::Ok;
}

Outcome readVersion(sqlite3* db, long long& version, std::string& why) {
    return queryOne(db, "PRAGMA user_version", nullptr, &version, why);
}

void closeDb(sqlite3*& db) {
    sqlite3_close_v2(db);
    db = nullptr;
}

/// What one attempt to open PATH for play found.
struct Opened {
    Outcome outcome = Outcome::Ok;
    bool newer = false;  // written by a later version: to be read, never written
    long long version = 0;
    Rows rows;
    std::string why;
};

/// SQLite's own check of the file, leaving out what it says of single rows (a value against
/// the table's constraints), which cost only their own key. Empty when the file is sound.
Outcome checkIntegrity(sqlite3* db, std::string& fault, std::string& why) {
    Statement s;
    int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(100)", -1, &s.stmt, nullptr);
    fault.clear();
    while (rc == SQLITE_OK && (rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0));
        const std::string line = t ? t : "";
        const bool aboutARow = line.rfind("CHECK constraint failed", 0) == 0 || line.rfind("NULL value in", 0) == 0;
        if (line != "ok" && !aboutARow && fault.empty()) fault = line;
        rc = SQLITE_OK;
    }
    if (rc != SQLITE_DONE) {
        why = describe(db, rc);
        return classify(rc);
    }
    return Outcome::Ok;
}

/// One attempt to open PATH for play; on success DB is open and the rows are read. Nothing in
/// the file changes before it is known to be a sound store of this version (or an empty file),
/// so a file moved aside or left to a newer version is exactly as it was found.
Opened openForPlay(const std::string& path, sqlite3*& db) {
    Opened r;
    db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        r.why = describe(db, rc);
        r.outcome = classify(rc);
        closeDb(db);
        return r;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 1000);
    distrustTheFile(db);
    auto finish = [&](Outcome o) {
        r.outcome = o;
        if (o != Outcome::Ok || r.newer) closeDb(db);
        return r;
    };
    if (sqlite3_db_readonly(db, "main") == 1) {
        // Opened read-only by the system: play would go on but nothing could be saved.
        r.why = "the file cannot be written";
        return finish(Outcome::Failed);
    }
    Outcome o = readVersion(db, r.version, r.why);
    if (o != Outcome::Ok) return finish(o);
    if (r.version > kSchemaVersion) {
        r.newer = true;
        return finish(Outcome::Ok);
    }
    std::string fault;
    if ((o = checkIntegrity(db, fault, r.why)) != Outcome::Ok) return finish(o);
    if (!fault.empty()) {
        // Damaged, though SQLite still opens it: read what it can give before it is moved.
        std::string ignored;
        readRows(db, path, r.rows, ignored);
        r.why = "integrity check: " + fault;
        return finish(Outcome::Damaged);
    }
    long long objects = 0;
    if ((o = queryOne(db, "SELECT count(*) FROM sqlite_schema", nullptr, &objects, r.why)) != Outcome::Ok)
        return finish(o);
    const bool fresh = objects == 0 && r.version == 0;
    if (!fresh) {
        if ((o = readRows(db, path, r.rows, r.why)) != Outcome::Ok) return finish(o);
        // This version's store has no triggers: one of the file's own would run at every save.
        long long triggers = 0;
        if ((o = queryOne(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'trigger'", nullptr, &triggers, r.why)) !=
            Outcome::Ok)
            return finish(o);
        if (triggers > 0) {
            r.why = "it holds triggers of its own";
            return finish(Outcome::Damaged);
        }
        // A table of that name that cannot take this version's writes is some other layout.
        Statement probe;
        rc = sqlite3_prepare_v2(db, kUpsert, -1, &probe.stmt, nullptr);
        if (rc != SQLITE_OK) {
            r.why = "its table cannot be written: " + describe(db, rc);
            return finish((rc & 0xff) == SQLITE_ERROR ? Outcome::Damaged : classify(rc));
        }
    }
    // The write-ahead log without a sync per commit: a commit has reached the system when it
    // returns, so a killed process loses nothing it was told was saved, and a commit cut short
    // leaves no trace after recovery. Checkpoints (and `settle`) sync.
    // A fresh file holds nothing yet: it is set up (the switch to the log, then the table) without
    // waiting for the disk, which a first launch otherwise does six times before it can play. A
    // process killed meanwhile loses nothing (its writes are the system's); a file that power
    // loss leaves unreadable is set aside and started again, as any damaged one is.
    if (fresh) o = exec(db, "PRAGMA synchronous = OFF", r.why);
    std::string mode;
    if (o == Outcome::Ok) o = queryOne(db, "PRAGMA journal_mode = WAL", &mode, nullptr, r.why);
    if (o == Outcome::Ok && fresh) o = createSchemaIfEmpty(db, r.why);
    if (o == Outcome::Ok) o = exec(db, "PRAGMA synchronous = NORMAL", r.why);
    return finish(o);
}

/// PATH as a file: URI, every byte outside the unreserved set percent-encoded.
std::string fileUri(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

/// Opens PATH read-only; null DB with WHY on failure. STANDALONE: no other connection can be
/// at the file (no log beside it), so it is read as it stands, without the shared-memory
/// index a reader beside a writer needs: a look at a closed store leaves no file behind.
sqlite3* openReadOnly(const std::string& path, bool standalone, std::string& why, Outcome& outcome) {
    sqlite3* db = nullptr;
    const std::string name = standalone ? fileUri(path) + "?immutable=1" : path;
    int rc = sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) {
        why = describe(db, rc);
        outcome = classify(rc);
        closeDb(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 1000);
    distrustTheFile(db);
    outcome = Outcome::Ok;
    return db;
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
    Opened r = openForPlay(path, db);
    std::string movedTo;
    MemoryStore salvaged;
    if (r.outcome == Outcome::Damaged) {
        if (!moveAside(path, movedTo, error)) return nullptr;
        int kept = 0;
        r.rows.values.forEach([&](const std::string&, Type, int, const std::string&) { ++kept; });
        log.line("store: " + path + " is unusable (" + r.why + "); moved aside to " + movedTo +
                 (kept ? ", keeping the " + std::to_string(kept) + " keys that could still be read"
                       : ", starting with an empty store"));
        salvaged = std::move(r.rows.values);
        std::vector<std::string> notes = std::move(r.rows.notes);
        r = openForPlay(path, db);
        r.rows.notes.insert(r.rows.notes.begin(), notes.begin(), notes.end());
    }
    if (r.outcome != Outcome::Ok) {
        error = "cannot open the store " + path + ": " + r.why;
        return nullptr;
    }
    if (r.newer) {
        Outcome o = Outcome::Ok;
        db = openReadOnly(path, false, r.why, o);
        if (!db) {
            error = "cannot open the store " + path + ": " + r.why;
            return nullptr;
        }
        std::string why;
        if (readRows(db, path, r.rows, why) != Outcome::Ok)
            r.rows.notes.push_back("store: " + path + ": " + why + "; its values are not read");
        log.line("store: " + path + " was written by a newer version of the game (store version " +
                 std::to_string(r.version) + ", this one knows " + std::to_string(kSchemaVersion) +
                 "); it is opened read-only and nothing is saved to it");
    }
    for (const std::string& note : r.rows.notes) log.line(note);

    std::unique_ptr<SqliteStore> store(new SqliteStore(db, path, log));
    store->values_ = std::move(r.rows.values);
    store->unreadable_ = std::move(r.rows.unreadable);
    store->movedAside_ = std::move(movedTo);
    store->readOnly_ = r.newer;
    if (!store->readOnly_ && !store->prepareStatements(error)) return nullptr;
    // What the damaged file still gave goes into the fresh one at once.
    salvaged.forEach([&](const std::string& key, Type type, int i, const std::string& s) {
        if (type == Type::Int) store->setInt(key, i);
        else store->setString(key, s);
    });
    store->commit();
    return store;
}

std::unique_ptr<SqliteStore> SqliteStore::openForReading(const std::string& path, Log& log, std::string& error) {
    std::error_code ec;
    sqlite3* db = nullptr;
    Rows rows;
    if (std::filesystem::exists(path, ec)) {
        std::string why;
        Outcome o = Outcome::Ok;
        db = openReadOnly(path, !std::filesystem::exists(path + "-wal", ec), why, o);
        long long version = 0;
        if (db) o = readVersion(db, version, why);
        if (db && o == Outcome::Ok && version > kSchemaVersion)
            log.line("store: " + path + " was written by a newer version of the game (store version " +
                     std::to_string(version) + "); showing what this version can read");
        // An empty file is a store not yet written.
        if (db && o == Outcome::Ok && std::filesystem::file_size(path, ec) > 0) o = readRows(db, path, rows, why);
        if (!db || o != Outcome::Ok) {
            if (db) closeDb(db);
            error = "cannot read the store " + path + ": " + why;
            return nullptr;
        }
        for (const std::string& note : rows.notes) log.line(note);
    }
    std::unique_ptr<SqliteStore> store(new SqliteStore(db, path, log));
    store->values_ = std::move(rows.values);
    store->unreadable_ = std::move(rows.unreadable);
    store->readOnly_ = true;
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
    unreadable_.erase(key);
    changed_.insert(key);
}

void SqliteStore::setString(const std::string& key, const std::string& value) {
    const MemoryStore::Value* v = values_.find(key);
    if (v && v->type == Type::String && v->stringValue == value) return;
    values_.setString(key, value);
    unreadable_.erase(key);
    changed_.insert(key);
}

bool SqliteStore::hasKey(const std::string& key) const { return values_.hasKey(key) || unreadable_.count(key) != 0; }

void SqliteStore::deleteKey(const std::string& key) {
    if (!hasKey(key)) return;
    values_.deleteKey(key);
    unreadable_.erase(key);
    changed_.insert(key);
}

void SqliteStore::forEach(const std::function<void(const std::string& key, Type type, int intValue,
                                                   const std::string& stringValue)>& visit) const {
    values_.forEach(visit);
}

bool SqliteStore::commit() {
    if (changed_.empty()) return true;
    if (readOnly_) return false;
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

void SqliteStore::settle() {
    if (readOnly_ || !db_) return;
    // A passive checkpoint syncs the log, copies it into the file and syncs that; it never
    // waits for a reader.
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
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
