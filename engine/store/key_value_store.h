#pragma once
#include <functional>
#include <string>

namespace engine {

/// The persistent key-value store: 32-bit integers and strings under string keys. `set` changes
/// memory only; `commit` makes every change since the last commit durable in one step, so a
/// crash leaves either the old or the new value of each key.
class KeyValueStore {
public:
    enum class Type { Int, String };

    virtual ~KeyValueStore() = default;
    /// The integer under KEY, or FALLBACK when absent or not an integer.
    virtual int getInt(const std::string& key, int fallback = 0) const = 0;
    /// The string under KEY, or FALLBACK when absent or not a string.
    virtual std::string getString(const std::string& key, const std::string& fallback = "") const = 0;
    /// Makes KEY an integer key holding VALUE, in memory until the next commit.
    virtual void setInt(const std::string& key, int value) = 0;
    /// Makes KEY a string key holding VALUE, in memory until the next commit.
    virtual void setString(const std::string& key, const std::string& value) = 0;
    /// Whether KEY is in the store, holding a value of either type (or, in a store read from
    /// a file, a value that could not be read and so reads as the fallback).
    virtual bool hasKey(const std::string& key) const = 0;
    /// Removes KEY; the removal is durable after the next commit.
    virtual void deleteKey(const std::string& key) = 0;
    /// Commits the changed keys in one transaction; does nothing when nothing changed.
    /// Returns false when the commit failed (the changes stay pending).
    virtual bool commit() = 0;
    /// Makes every commit so far durable against a power cut, not only a crash (a full sync):
    /// slower than a commit, so it runs on pause and quit, not in a frame of play.
    virtual void settle() {}
    /// Whether changes wait for a commit.
    virtual bool dirty() const = 0;
    /// Visits every key in ascending byte order with its type and value.
    virtual void forEach(
        const std::function<void(const std::string& key, Type type, int intValue,
                                 const std::string& stringValue)>& visit) const = 0;
};

}  // namespace engine
