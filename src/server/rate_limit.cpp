/*
 * Decides per client whether one more request may pass, by counting tokens that grow back with
 * time. No timer runs: a bucket is brought up to date when it is looked at, under the one mutex
 * that guards the table. Callers turn a socket address into the table's key with client_key()
 * first.
 */
#include "server/rate_limit.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

namespace zwerpel::server {

// A burst below 1 is raised to 1, since a bucket that never held a whole token would refuse every
// request.
RateLimit::RateLimit(double per_minute, double burst, std::size_t max_addresses)
    : per_second_(per_minute / 60.0), burst_(std::max(burst, 1.0)), max_addresses_(max_addresses) {}

// The caller holds the mutex. At 6 a minute a bucket gains 0.1 token a second, so 1 after 10 s; a
// time not later than the last changes nothing.
void RateLimit::refill(Bucket& bucket, std::chrono::steady_clock::time_point now) const {
    const double seconds = std::chrono::duration<double>(now - bucket.at).count();
    if (seconds > 0) {
        bucket.tokens = std::min(burst_, bucket.tokens + seconds * per_second_);
        bucket.at = now;
    }
}

bool RateLimit::take(const std::string& address, std::chrono::steady_clock::time_point now) {
    if (per_second_ <= 0) return true;
    const std::lock_guard lock(mutex_);
    auto found = buckets_.find(address);
    if (found == buckets_.end()) {
        if (buckets_.size() >= max_addresses_) {
            // Refilling before the test makes long idle buckets count as full, and so removable.
            for (auto it = buckets_.begin(); it != buckets_.end();) {
                refill(it->second, now);
                it = it->second.tokens >= burst_ ? buckets_.erase(it) : std::next(it);
            }
            // Still full of busy addresses: a new one is let through
            // unrecorded rather than one client locking everyone out.
            if (buckets_.size() >= max_addresses_) return true;
        }
        found = buckets_.emplace(address, Bucket{burst_, now}).first;
    }
    Bucket& bucket = found->second;
    refill(bucket, now);
    if (bucket.tokens < 1) return false;
    bucket.tokens -= 1;
    return true;
}

std::string client_key(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN + 8] = "?";
    if (address == nullptr) return text;
    if (address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    } else if (address->sa_family == AF_INET6) {
        in6_addr prefix = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&prefix)) {
            inet_ntop(AF_INET, &prefix.s6_addr[12], text, sizeof text);
            return text;
        }
        // Clearing the lower 64 bits gives one key to all addresses of a /64.
        std::memset(&prefix.s6_addr[8], 0, 8);
        inet_ntop(AF_INET6, &prefix, text, sizeof text);
        std::strcat(text, "/64");
    }
    return text;
}

}  // namespace zwerpel::server
