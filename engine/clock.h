#pragma once
// The engine's clock: wall time in whole seconds and a monotonic time for intervals.
// Real mode reads the system clocks. Virtual mode, for tests and the headless driver, starts at a
// given time and moves only when advance() is called (the director: 1/60 every frame).
// Virtual time is kept as whole seconds plus a count of 1/3-nanosecond ticks, in which a frame of
// 1/60 s is exactly 50,000,000 ticks: sixty frames make exactly one second, over any number of
// frames. Read from any thread; set and advanced from one thread at a time (the engine thread).

#include <atomic>
#include <cstdint>

namespace engine {

class Clock {
public:
    static Clock& shared();

    // Whole seconds since the Unix epoch.
    int64_t nowSeconds() const;
    // Seconds from an arbitrary start; in virtual mode, the virtual time elapsed since setVirtual.
    double monotonicSeconds() const;

    // Switches to virtual time at epochSeconds; elapsed virtual time starts at 0.
    void setVirtual(int64_t epochSeconds);
    // Moves virtual time forward; ignored in real mode and for negative or non-finite amounts.
    void advance(double seconds);
    bool isVirtual() const;
    void setReal();

private:
    static constexpr int64_t kTicksPerSecond = 3'000'000'000;

    struct Fields {
        bool isVirtual;
        int64_t epoch, seconds, ticks;
    };
    // A sequence count, odd while a write is under way, lets a reader retry a read that a write
    // overlapped: the director's write every frame costs no locked instruction, which would wait
    // for all the frame's stores to drain.
    Fields read() const;
    void beginWrite();
    void endWrite();

    std::atomic<uint64_t> sequence_ = 0;
    std::atomic<bool> virtual_ = false;
    std::atomic<int64_t> epoch_ = 0;    // virtual wall time at setVirtual
    std::atomic<int64_t> seconds_ = 0;  // whole virtual seconds elapsed
    std::atomic<int64_t> ticks_ = 0;    // and the rest, below kTicksPerSecond
    // The last step advanced by, split; the writer's alone.
    struct Step {
        double seconds = 0;
        int64_t whole = 0, ticks = 0;
    } step_;
};

}  // namespace engine
