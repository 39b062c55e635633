// The HTTP side, over libmicrohttpd: its options bound the connections (in
// all and per address), the memory each may take (request head and buffers),
// and close a connection that stays silent; a thread of its own per
// connection, so a replay or a slow database blocks only its own client.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "server/verify/verifier.hpp"

namespace zwerpel::server {

class Site;
class Store;

struct ServerSettings {
    std::string bind = "127.0.0.1";
    int port = 8000;
    unsigned max_connections = 1000;
    unsigned connections_per_address = 32;
    unsigned timeout_seconds = 15;          // a connection silent this long is closed
    double requests_per_minute = 600;       // per address, 0: no limit
    double submissions_per_minute = 6;      // POST /api/scores per address, 0: no limit
    unsigned replays_at_once = 0;           // 0: one per processor
    std::string verifier;                   // the program run with --verify-demo
    VerifyLimits verify;
};

class HttpServer {
public:
    // Listens and serves at once; throws std::runtime_error (its what() one
    // line, the socket error's name in brackets) when it cannot listen.
    HttpServer(const ServerSettings& settings, const Site& site, Store* store);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const;
    // The address as a browser writes it: http://ADDR:PORT/
    std::string url() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

// A line for the log with every byte below 32, DEL and '"' escaped, so what
// a client sends cannot forge log lines.
std::string log_safe(std::string_view text);

}  // namespace zwerpel::server
