#pragma once
#include <map>
#include <string>

#include "engine/store/key_value_store.h"

namespace engine {

/// A store that lives only in memory: for tests and for runs that keep nothing on disk.
/// `commit` only clears the pending mark.
class MemoryStore : public KeyValueStore {
public:
    struct Value {
        Type type = Type::Int;
        int intValue = 0;
        std::string stringValue;
    };

    int getInt(const std::string& key, int fallback = 0) const override;
    std::string getString(const std::string& key, const std::string& fallback = "") const override;
    void setInt(const std::string& key, int value) override;
    void setString(const std::string& key, const std::string& value) override;
    bool hasKey(const std::string& key) const override;
    void deleteKey(const std::string& key) override;
    bool commit() override;
    bool dirty() const override { return dirty_; }
    void forEach(const std::function<void(const std::string& key, Type type, int intValue,
                                          const std::string& stringValue)>& visit) const override;

    /// The value under KEY, or null when absent.
    const Value* find(const std::string& key) const;
    /// Number of keys held.
    std::size_t size() const { return values_.size(); }

private:
    std::map<std::string, Value> values_;  // std::string orders by unsigned bytes
    bool dirty_ = false;
};

}  // namespace engine
