#pragma once
// Containers of engine objects. An array keeps its members alive; a dictionary is keyed by text,
// numbers as "%d".

#include <map>
#include <string>
#include <vector>

#include "engine/object.h"

namespace engine {

template <class T>
using Array = std::vector<Ref<T>>;

using Dictionary = std::map<std::string, Ref<Object>>;

inline std::string intKey(int n) { return std::to_string(n); }

}  // namespace engine
