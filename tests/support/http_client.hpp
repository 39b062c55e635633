// A plain HTTP/1.1 client over a loopback socket, for the server's tests:
// one request written exactly as given, the answer read to the connection's
// close (every request says Connection: close). No request waits longer
// than the socket's timeout, so a server that never answers fails the test.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zwerpel::testing {

struct HttpReply {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

// Sends `request` bytes as they are; nothing when no answer came.
inline std::optional<HttpReply> http_raw(int port, const std::string& request, int timeout_seconds = 60) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    timeval timeout{timeout_seconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return std::nullopt;
    }
    std::size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the server may answer and close before taking it all
        sent += static_cast<std::size_t>(n);
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    const auto head_end = text.find("\r\n\r\n");
    if (!text.starts_with("HTTP/1.") || head_end == std::string::npos) return std::nullopt;
    HttpReply reply;
    reply.status = std::stoi(text.substr(9, 3));
    std::size_t at = text.find("\r\n") + 2;
    while (at < head_end) {
        const auto end = text.find("\r\n", at);
        const std::string line = text.substr(at, end - at);
        const auto colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            reply.headers[name] = value;
        }
        at = end + 2;
    }
    reply.body = text.substr(head_end + 4);
    // A chunked body, joined.
    if (reply.headers["transfer-encoding"] == "chunked") {
        std::string joined;
        std::size_t pos = 0;
        for (;;) {
            const auto line_end = reply.body.find("\r\n", pos);
            if (line_end == std::string::npos) break;
            const std::size_t size = std::stoul(reply.body.substr(pos, line_end - pos), nullptr, 16);
            if (size == 0) break;
            joined += reply.body.substr(line_end + 2, size);
            pos = line_end + 2 + size + 2;
        }
        reply.body = joined;
    }
    return reply;
}

inline std::optional<HttpReply> http_get(int port, const std::string& target, const std::string& method = "GET") {
    return http_raw(port, method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

inline std::optional<HttpReply> http_post(int port, const std::string& target, const std::string& body,
                                          const std::string& type = "application/json") {
    return http_raw(port, "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: " +
                              type + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

}  // namespace zwerpel::testing
