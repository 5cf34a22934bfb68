/*
 * Keeps integers and strings in one sorted map, each entry tagged with the type that counts. Reads
 * go through `find` and give the fallback for a missing key or one of the other type, without
 * converting. Setters and deletion mark the store dirty only on a real change, until `commit`
 * clears the mark.
 */
#include "engine/store/memory_store.h"

namespace engine {

int MemoryStore::getInt(const std::string& key, int fallback) const {
    const Value* v = find(key);
    return v && v->type == Type::Int ? v->intValue : fallback;
}

std::string MemoryStore::getString(const std::string& key, const std::string& fallback) const {
    const Value* v = find(key);
    return v && v->type == Type::String ? v->stringValue : fallback;
}

void MemoryStore::setInt(const std::string& key, int value) {
    auto [it, inserted] = values_.try_emplace(key);
    Value& v = it->second;
    // A new entry starts as integer 0, so without `inserted` storing 0 under a new key would pass
    // for no change.
    if (!inserted && v.type == Type::Int && v.intValue == value) return;
    v.type = Type::Int;
    v.intValue = value;
    v.stringValue.clear();
    dirty_ = true;
}

void MemoryStore::setString(const std::string& key, const std::string& value) {
    auto [it, inserted] = values_.try_emplace(key);
    Value& v = it->second;
    if (!inserted && v.type == Type::String && v.stringValue == value) return;
    v.type = Type::String;
    v.intValue = 0;
    v.stringValue = value;
    dirty_ = true;
}

bool MemoryStore::hasKey(const std::string& key) const { return values_.count(key) != 0; }

void MemoryStore::deleteKey(const std::string& key) {
    if (values_.erase(key) != 0) dirty_ = true;
}

bool MemoryStore::commit() {
    dirty_ = false;
    return true;
}

void MemoryStore::forEach(const std::function<void(const std::string& key, Type type, int intValue,
                                                   const std::string& stringValue)>& visit) const {
    for (const auto& [key, v] : values_) visit(key, v.type, v.intValue, v.stringValue);
}

const MemoryStore::Value* MemoryStore::find(const std::string& key) const {
    auto it = values_.find(key);
    // Map entries do not move, so the pointer lasts until its key is deleted.
    return it == values_.end() ? nullptr : &it->second;
}

}  // namespace engine
