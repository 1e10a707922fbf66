// Wall clock (UTC) and monotonic clock, injectable so tests and headless runs can move time.
#pragma once

#include <chrono>

namespace engine {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point UtcNow() const = 0;
    // Seconds since an arbitrary start; never goes back.
    virtual double Monotonic() const = 0;
};

class SystemClock final : public Clock {
public:
    std::chrono::system_clock::time_point UtcNow() const override { return std::chrono::system_clock::now(); }
    double Monotonic() const override;
};

// Time that moves only when told: both clocks advance together by Advance(); the date can jump.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::chrono::system_clock::time_point start = std::chrono::system_clock::time_point{
                             std::chrono::seconds{1767225600}})  // 2026-01-01T00:00:00Z
        : utc_(start) {}
    std::chrono::system_clock::time_point UtcNow() const override { return utc_; }
    double Monotonic() const override { return monotonic_; }
    void Advance(double seconds) {
        monotonic_ += seconds;
        utc_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds));
    }
    void SetUtc(std::chrono::system_clock::time_point t) { utc_ = t; }

private:
    std::chrono::system_clock::time_point utc_;
    double monotonic_ = 0;
};

}  // namespace engine
