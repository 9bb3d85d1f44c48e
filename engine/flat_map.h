#pragma once
// A small ordered map kept as one sorted vector: the same order, lookups and members as std::map
// for the few entries a game record holds, without a heap node per entry. An insert moves the
// entries after it, and, unlike std::map's, invalidates references and iterators to them.

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace engine {

template <class Key>
struct FlatMapLess : std::less<Key> {};

// Text in std::string's own order (bytes as unsigned, a prefix first), compared in place: the
// keys of a record are a few characters, for which a call to memcmp costs more than the compare.
template <>
struct FlatMapLess<std::string> {
    bool operator()(const std::string& a, const std::string& b) const {
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i)
            if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
        return a.size() < b.size();
    }
};

template <class Key, class Value, class Less = FlatMapLess<Key>>
class FlatMap {
public:
    using value_type = std::pair<Key, Value>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }
    void reserve(size_t n) { entries_.reserve(n); }

    iterator find(const Key& key) {
        auto it = lowerBound(key);
        return it != entries_.end() && !Less{}(key, it->first) ? it : entries_.end();
    }
    const_iterator find(const Key& key) const { return const_cast<FlatMap*>(this)->find(key); }
    size_t count(const Key& key) const { return find(key) != end() ? 1 : 0; }

    Value& at(const Key& key) {
        auto it = find(key);
        if (it == entries_.end()) throw std::out_of_range("FlatMap::at");
        return it->second;
    }
    const Value& at(const Key& key) const { return const_cast<FlatMap*>(this)->at(key); }

    // The value under key, made (value-initialised) when missing.
    Value& operator[](Key key) {
        auto it = lowerBound(key);
        if (it == entries_.end() || Less{}(key, it->first)) it = entries_.emplace(it, std::move(key), Value{});
        return it->second;
    }

    size_t erase(const Key& key) {
        auto it = find(key);
        if (it == entries_.end()) return 0;
        entries_.erase(it);
        return 1;
    }

private:
    iterator lowerBound(const Key& key) {
        return std::lower_bound(entries_.begin(), entries_.end(), key,
                                [](const value_type& e, const Key& k) { return Less{}(e.first, k); });
    }

    std::vector<value_type> entries_;
};

}  // namespace engine
