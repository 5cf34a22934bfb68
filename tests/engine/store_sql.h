#pragma once
// Plain SQL on a store's file, for tests that spoil it the way another program (or a later
// version of the game) might.
#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace store_testing {

class Sql {
public:
    explicit Sql(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
    }
    ~Sql() { sqlite3_close(db_); }
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;

    /// Runs one or more statements; throws with SQLite's message when one fails.
    void run(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "unknown error";
            sqlite3_free(err);
            throw std::runtime_error(sql + ": " + msg);
        }
    }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace store_testing
