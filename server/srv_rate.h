// Per-address rate limits: a token bucket for each client address, refilled at a steady
// rate, so a burst is allowed and a flood is not.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

class srv_rate {
public:
    // per_minute requests a minute on average, burst at once; per_minute 0: no limit.
    srv_rate(double per_minute, double burst) : rate(per_minute / 60.0), cap(burst) {}

    // Takes one token for addr; false (and the seconds until one is back) when none is left.
    bool take(const std::string& addr, int& retry_after) {
        if (rate <= 0) return true;
        auto now = std::chrono::steady_clock::now();
        std::lock_guard<std::mutex> lock(mu);
        if (buckets.size() > 100000) buckets.clear();  // a flood of addresses: start afresh
        auto [it, fresh] = buckets.try_emplace(addr, bucket{cap, now});
        bucket& b = it->second;
        if (!fresh) {
            double dt = std::chrono::duration<double>(now - b.at).count();
            b.tokens = std::min(cap, b.tokens + dt * rate);
            b.at = now;
        }
        if (b.tokens >= 1) {
            b.tokens -= 1;
            return true;
        }
        retry_after = int((1 - b.tokens) / rate) + 1;
        return false;
    }

private:
    struct bucket {
        double tokens;
        std::chrono::steady_clock::time_point at;
    };
    double rate, cap;
    std::mutex mu;
    std::unordered_map<std::string, bucket> buckets;
};
