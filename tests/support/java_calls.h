#pragma once
// The calls the game made into the Java side: as the event log holds them, or in full.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/java_invoke.h"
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

// Every call into the Java side while it lives, arguments in full: what a request's body or a
// chat line carries, which the event log keeps by its length only.
class JavaCallRecorder {
public:
    JavaCallRecorder() {
        javaInvoke::watcher = [calls = calls_](const std::string& method,
                                               const std::vector<std::string>& args) {
            calls->push_back({method, args});
        };
    }
    ~JavaCallRecorder() { javaInvoke::watcher = nullptr; }
    JavaCallRecorder(const JavaCallRecorder&) = delete;
    JavaCallRecorder& operator=(const JavaCallRecorder&) = delete;

    // The arguments of each call of `method`, in order.
    std::vector<std::vector<std::string>> calls(const std::string& method) const {
        std::vector<std::vector<std::string>> out;
        for (const auto& [m, args] : *calls_)
            if (m == method) out.push_back(args);
        return out;
    }

    // Every call in order, as "method arg1 arg2 ...".
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const auto& [m, args] : *calls_) {
            std::string line = m;
            for (const auto& a : args) line += " " + a;
            out.push_back(std::move(line));
        }
        return out;
    }
    void clear() { calls_->clear(); }

private:
    using Call = std::pair<std::string, std::vector<std::string>>;
    std::shared_ptr<std::vector<Call>> calls_ = std::make_shared<std::vector<Call>>();
};

}  // namespace testing_support
