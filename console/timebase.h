// The time the console waits against: a monotonic count of milliseconds, the
// wall-clock time for the running clock, and a sleep. The real one follows the
// computer's clock; a settable one lets a test run every wait at once.
#pragma once

#include <cstdint>
#include <ctime>

namespace torva::console {

class TimeBase {
public:
    virtual ~TimeBase() = default;
    virtual std::int64_t now_ms() = 0;          // monotonic
    virtual std::tm local_time() = 0;           // wall clock, local
    virtual void sleep_ms(std::int64_t ms) = 0;
};

class SystemTimeBase final : public TimeBase {
public:
    std::int64_t now_ms() override;
    std::tm local_time() override;
    void sleep_ms(std::int64_t ms) override;
};

// Starts at a fixed moment; only sleep_ms and advance move it.
class ManualTimeBase final : public TimeBase {
public:
    explicit ManualTimeBase(std::tm start = default_start());
    std::int64_t now_ms() override { return ms_; }
    std::tm local_time() override;
    void sleep_ms(std::int64_t ms) override { advance(ms); }
    void advance(std::int64_t ms) { if (ms > 0) ms_ += ms; }
    static std::tm default_start();  // 2026-12-13 08:00:00

private:
    std::time_t start_;
    std::int64_t ms_ = 0;
};

}  // namespace torva::console
