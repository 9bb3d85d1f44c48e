#pragma once
// The calls the game made into the Java side, as the event log holds them.

#include <string>
#include <vector>

#include "engine/event_log.h"

namespace testing_support {

// The arguments of each call of `method`, in order.
inline std::vector<std::vector<std::string>> javaCalls(const std::string& method) {
    std::vector<std::vector<std::string>> out;
    for (const engine::Event& e : engine::EventLog::shared().events()) {
        if (e.kind != "java" || e.fields.empty() || e.fields[0].second != method) continue;
        std::vector<std::string> args;
        for (size_t i = 1; i < e.fields.size(); ++i) args.push_back(e.fields[i].second);
        out.push_back(std::move(args));
    }
    return out;
}

}  // namespace testing_support
