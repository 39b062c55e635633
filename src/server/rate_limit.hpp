// A per-address rate limit: a bucket of tokens for each client address (an
// IPv6 client by its /64, which one machine usually holds whole), refilled
// at a steady rate. The table is bounded: full buckets are dropped first,
// as a full bucket is the same as none.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

struct sockaddr;

namespace zwerpel::server {

class RateLimit {
public:
    // `per_minute` tokens a minute, at most `burst` saved up; 0 per minute: no limit.
    RateLimit(double per_minute, double burst, std::size_t max_addresses = 100000);

    // Takes a token for `address`; false when its bucket is empty.
    bool take(const std::string& address, std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point at;
    };
    void refill(Bucket& bucket, std::chrono::steady_clock::time_point now) const;

    double per_second_;
    double burst_;
    std::size_t max_addresses_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

// The key a client's address is limited by: the IPv4 address, or the first
// 64 bits of an IPv6 one; printable, for the log too.
std::string client_key(const sockaddr* address);

}  // namespace zwerpel::server
