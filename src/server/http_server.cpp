/*
 * Answers HTTP requests for the site's files and the score API from libmicrohttpd's callbacks.
 * on_target creates a Request, on_request passes it to State::handle for the head, for each piece
 * of body and once more at the end, and on_completed logs and deletes it. handle applies the rate
 * limits first, then leads to static_file or api, whose answers go out through send. A Request
 * belongs to one connection, while State is shared by all connection threads, so its limits and
 * semaphore must stand concurrent use.
 */
#include "server/http_server.hpp"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <mutex>
#include <semaphore>
#include <stdexcept>
#include <thread>

#include "server/api.hpp"
#include "server/rate_limit.hpp"
#include "server/site.hpp"
#include "server/store/store.hpp"

namespace zwerpel::server {

namespace {

using Clock = std::chrono::steady_clock;

// What one request keeps between libmicrohttpd's calls.
struct Request {
    std::string target;       // the request target exactly as sent
    std::string method;
    std::string address;      // the client's, as the rate limit keys it
    std::string body;
    // Goes on counting after the body has been dropped, so a body past the limit stays past it.
    std::size_t body_seen = 0;
    bool body_too_big = false;
    bool started = false;
    // 0 means no answer has been made yet; handle and on_request test this before they answer.
    int status = 0;
    std::uint64_t bytes = 0;
    Clock::time_point begun = Clock::now();
};

std::mutex log_mutex;

// The line and its newline go out in one call under the lock, so lines from different connection
// threads do not mix.
void log_line(const std::string& line) {
    const std::lock_guard lock(log_mutex);
    std::fputs((line + "\n").c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace

std::string log_safe(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Without the cast a byte above 127 is negative where char is signed and would count as a
        // control character; with it, UTF-8 text passes unchanged.
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped too: a literal \x0A in the input becomes \x5Cx0A, which differs
        // from an escaped newline.
        if (byte < 32 || byte == 127 || c == '"' || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    // The cut comes after escaping, so it bounds what is written, 303 bytes at most; it can fall
    // inside an escape.
    if (out.size() > 300) out = out.substr(0, 300) + "...";
    return out;
}

// Shared by the connection threads for as long as the daemon runs. The site and the store are not
// owned, so whoever makes the server must keep both alive until it is destroyed.
struct HttpServer::State {
    ServerSettings settings;
    const Site& site;
    Store* store;
    RateLimit requests;
    RateLimit submissions;
    // Slots for replays running at once. The starting count may not exceed 1024, the semaphore's
    // bound. With 0 in the settings it is the number of processors, and max() covers
    // hardware_concurrency() giving 0 when it cannot tell.
    std::counting_semaphore<1024> replays;
    MHD_Daemon* daemon = nullptr;
    int listen_fd = -1;
    int port = 0;
    std::string host;  // as written in a URL

    State(const ServerSettings& s, const Site& site_, Store* store_)
        : settings(s),
          site(site_),
          store(store_),
          requests(s.requests_per_minute, s.requests_per_minute / 4),
          submissions(s.submissions_per_minute, s.submissions_per_minute),
          replays(static_cast<std::ptrdiff_t>(
              s.replays_at_once != 0 ? s.replays_at_once : std::max(1u, std::thread::hardware_concurrency()))) {}

    // Queues `response` (taking it) as the answer with `status`.
    MHD_Result send(MHD_Connection* connection, Request& request, unsigned status, MHD_Response* response,
                    std::uint64_t bytes) {
        // MHD_NO makes the library close the connection without an answer.
        if (response == nullptr) return MHD_NO;
        MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
        request.status = static_cast<int>(status);
        request.bytes = bytes;
        const MHD_Result queued = MHD_queue_response(connection, status, response);
        // Queueing takes a reference of its own, so this gives up only ours; the response lives
        // until it has been sent.
        MHD_destroy_response(response);
        return queued;
    }

    // One line of text: every refusal says why in one.
    MHD_Result text(MHD_Connection* connection, Request& request, unsigned status, const std::string& line,
                    const char* allow = nullptr) {
        const std::string body = line + "\n";
        // The library sends after this method has returned and body is gone, hence the copy.
        MHD_Response* response =
            MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
        if (response == nullptr) return MHD_NO;
        MHD_add_response_header(response, "Content-Type", "text/plain; charset=utf-8");
        MHD_add_response_header(response, "Cache-Control", "no-store");
        if (allow != nullptr) MHD_add_response_header(response, "Allow", allow);
        if (status == 429) {
            const double per_minute = request.method == "POST" && request.target.starts_with("/api/")
                                          ? settings.submissions_per_minute
                                          : settings.requests_per_minute;
            // The time between two requests at that rate, plus a second: 6 a minute gives 10 + 1 =
            // 11, 600 a minute gives 0 + 1 = 1. The test keeps a rate of 0 from being divided by.
            const int seconds = per_minute > 0 ? static_cast<int>(60.0 / per_minute) + 1 : 1;
            MHD_add_response_header(response, "Retry-After", std::to_string(seconds).c_str());
        }
        return send(connection, request, status, response, body.size());
    }

    MHD_Result json(MHD_Connection* connection, Request& request, unsigned status, const std::string& body) {
        MHD_Response* response =
            MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
        if (response == nullptr) return MHD_NO;
        MHD_add_response_header(response, "Content-Type", "application/json");
        MHD_add_response_header(response, "Cache-Control", "no-store");
        return send(connection, request, status, response, body.size());
    }

    MHD_Result static_file(MHD_Connection* connection, Request& request) {
        const bool head = request.method == "HEAD";
        if (request.method != "GET" && !head) return text(connection, request, 405, "method not allowed", "GET, HEAD");
        const auto segments = site_path(request.target);
        if (!segments) return text(connection, request, 400, "bad request");
        // The open descriptor is this method's to close until a response takes it over.
        auto file = site.open(*segments);
        if (!file) return text(connection, request, 404, "not found");
        // back() needs at least one segment, so site_path must not give an empty list. The last
        // segment decides the content type and the caching.
        const std::string& name = segments->back();
        const char* none_match = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "If-None-Match");
        const char* modified_since = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "If-Modified-Since");
        MHD_Response* response = nullptr;
        unsigned status = 200;
        std::uint64_t bytes = 0;
        // An absent header is looked up as null and passed on as empty text. A 304 carries no
        // body, so the file is closed at once, but it does get the caching headers below.
        if (not_modified(*file, none_match != nullptr ? none_match : "", modified_since != nullptr ? modified_since : "")) {
            close(file->fd);
            status = 304;
            response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
        } else {
            // Sent from the file itself (sendfile where it can), so a client
            // that reads slowly or never costs no copy of it in memory.
            response = MHD_create_response_from_fd64(file->size, file->fd);
            // On success the response owns the descriptor and closes it when destroyed; only a
            // failed creation leaves it to us.
            if (response == nullptr) close(file->fd);
            // For the log only: the library itself leaves out the body of an answer to HEAD.
            bytes = head ? 0 : file->size;
            if (response != nullptr) MHD_add_response_header(response, "Content-Type", content_type(name));
        }
        if (response == nullptr) return MHD_NO;
        MHD_add_response_header(response, "Cache-Control", cache_control(name));
        MHD_add_response_header(response, "ETag", file->etag.c_str());
        MHD_add_response_header(response, "Last-Modified", file->last_modified.c_str());
        return send(connection, request, status, response, bytes);
    }

    MHD_Result list(MHD_Connection* connection, Request& request) {
        const auto length = list_length(MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "limit"));
        if (!length)
            return text(connection, request, 400, "limit moet een geheel getal van 1 tot " + std::to_string(kMaxListLength) + " zijn.");
        try {
            return json(connection, request, 200, table_json(store->best(*length)));
        } catch (const StoreError& error) {
            // The cause goes to the log; the client gets a general line.
            log_line("store: " + std::string(error.what()));
            return text(connection, request, 503, "De wereldranglijst is nu niet te lezen; probeer het later nog eens.");
        }
    }

    MHD_Result demo(MHD_Connection* connection, Request& request, const std::string& id_text) {
        std::int64_t id = 0;
        // Digits only, because stoll would also take a sign or leading blanks; at most 18, because
        // 999999999999999999 still fits in 64 bits, so stoll cannot throw. A malformed id gets the
        // same 404 as an unknown one.
        if (id_text.empty() || id_text.size() > 18 || id_text.find_first_not_of("0123456789") != std::string::npos)
            return text(connection, request, 404, "Die score staat niet in de wereldranglijst.");
        id = std::stoll(id_text);
        try {
            const auto bytes = store->demo(id);
            if (!bytes) return text(connection, request, 404, "Die score staat niet in de wereldranglijst.");
            MHD_Response* response = MHD_create_response_from_buffer(
                bytes->size(), const_cast<std::uint8_t*>(bytes->data()), MHD_RESPMEM_MUST_COPY);
            if (response == nullptr) return MHD_NO;
            MHD_add_response_header(response, "Content-Type", "application/octet-stream");
            // A demo never changes once stored.
            MHD_add_response_header(response, "Cache-Control", "public, max-age=31536000, immutable");
            return send(connection, request, 200, response, bytes->size());
        } catch (const StoreError& error) {
            log_line("store: " + std::string(error.what()));
            return text(connection, request, 503, "De wereldranglijst is nu niet te lezen; probeer het later nog eens.");
        }
    }

    MHD_Result submit(MHD_Connection* connection, Request& request) {
        // The body has been dropped by now; handle read on past the limit only so that this answer
        // could be given.
        if (request.body_too_big)
            return text(connection, request, 413, "Het verzoek is langer dan " + std::to_string(kMaxBodyBytes) + " bytes.");
        std::string why;
        unsigned status = 0;
        const auto submission = read_submission(request.body, why, status);
        if (!submission) return text(connection, request, status, why);
        // A bounded number of replays at once; a request that waits too
        // long for its turn is told to come back.
        if (!replays.try_acquire_for(std::chrono::seconds(120)))
            return text(connection, request, 503, "De server speelt al andere spellen na; probeer het later nog eens.");
        // A slot is held from here on, so each way out, exceptions included, has to release it. A
        // missed release would lower the number of replays for as long as the server runs.
        Proof proof;
        try {
            proof = prove(settings.verifier, submission->demo, settings.verify);
        } catch (...) {
            replays.release();
            throw;
        }
        // Released before the store is used, so a slow database holds up no other replay.
        replays.release();
        if (!proof.ok) return text(connection, request, 422, proof.reason);
        try {
            // The score comes from the replay; the request carries none. A new entry is answered
            // 201, one that was already stored 200.
            const auto added = store->add(submission->name, proof.score, submission->demo, std::time(nullptr));
            return json(connection, request, added.stored ? 201 : 200, added_json(added));
        } catch (const StoreError& error) {
            log_line("store: " + std::string(error.what()));
            return text(connection, request, 503, "De wereldranglijst kan nu geen scores aannemen; probeer het later nog eens.");
        }
    }

    MHD_Result api(MHD_Connection* connection, Request& request) {
        // Without a ? or #, find_first_of gives npos and substr keeps the whole target. Escapes
        // are not decoded, so /api/%73cores matches nothing below and gets 404.
        std::string path = request.target.substr(0, request.target.find_first_of("?#"));
        if (path == "/api/scores") {
            if (request.method == "GET" || request.method == "HEAD") return list(connection, request);
            if (request.method == "POST") return submit(connection, request);
            return text(connection, request, 405, "Die methode kan hier niet.", "GET, HEAD, POST");
        }
        const std::string prefix = "/api/scores/", suffix = "/demo";
        // The size test keeps the id from being empty and the subtraction below from wrapping.
        // /api/scores/demo matches both ends through one shared slash, but its 16 characters are
        // not more than 12 + 5 = 17. /api/scores/42/demo has 19 and gives 42.
        if (path.starts_with(prefix) && path.ends_with(suffix) && path.size() > prefix.size() + suffix.size()) {
            if (request.method != "GET" && request.method != "HEAD")
                return text(connection, request, 405, "Die methode kan hier niet.", "GET, HEAD");
            return demo(connection, request, path.substr(prefix.size(), path.size() - prefix.size() - suffix.size()));
        }
        return text(connection, request, 404, "Dat deel van de API bestaat niet.");
    }

    bool is_api(const Request& request) const { return request.target.starts_with("/api/") || request.target == "/api"; }

    MHD_Result handle(MHD_Connection* connection, const char* method, const char* upload, std::size_t* upload_size,
                      Request& request) {
        // The first call comes with the head alone. An answer queued now comes before the body is
        // read; MHD_YES without an answer asks the library to go on.
        if (!request.started) {
            request.started = true;
            request.method = method;
            const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
            request.address = client_key(info != nullptr ? info->client_addr : nullptr);
            const bool submitting = request.method == "POST" && is_api(request);
            // The order counts: a POST refused by the general limit is not charged to the
            // submission limit.
            if (!requests.take(request.address) || (submitting && !submissions.take(request.address)))
                return text(connection, request, 429, "Te veel verzoeken van dit adres; probeer het later nog eens.");
            // The site takes no body: a method other than GET or HEAD is
            // answered before one is read.
            if (!is_api(request) && request.method != "GET" && request.method != "HEAD")
                return static_file(connection, request);
            if (submitting) {
                // Refuses by the announced length, above 87384 + 1024 = 88408 bytes. A chunked
                // body announces none, so the count kept below is still needed.
                const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length");
                if (length != nullptr && std::strtoull(length, nullptr, 10) > kMaxBodyBytes)
                    return text(connection, request, 413,
                                "Het verzoek is langer dan " + std::to_string(kMaxBodyBytes) + " bytes.");
            }
            return MHD_YES;
        }
        // The library reads *upload_size afterwards as the number of bytes left unprocessed, so it
        // must be set to 0 once the piece is dealt with.
        if (*upload_size != 0) {
            // Kept up to the limit; past it only counted, and a client that
            // goes on sending far past it is cut off.
            request.body_seen += *upload_size;
            // Past the limit the memory is given back, and body_seen only grows, so appending
            // cannot resume. Up to 4 * 88408 = 353632 bytes are still read, so that submit can
            // answer 413; beyond that MHD_NO drops the connection.
            if (request.body_seen > kMaxBodyBytes) {
                request.body_too_big = true;
                request.body.clear();
                request.body.shrink_to_fit();
                if (request.body_seen > 4 * kMaxBodyBytes) return MHD_NO;
            } else {
                request.body.append(upload, *upload_size);
            }
            *upload_size = 0;
            return MHD_YES;
        }
        // A call without data after the first means the body is complete. A request that already
        // has an answer gets no second one.
        if (request.status != 0) return MHD_YES;
        if (is_api(request)) return api(connection, request);
        return static_file(connection, request);
    }
};

namespace {

MHD_Result on_request(void* cls, MHD_Connection* connection, const char*, const char* method, const char*,
                      const char* upload, std::size_t* upload_size, void** request_slot) {
    // cls is the State given to MHD_start_daemon. The unnamed parameters are the library's URL and
    // the HTTP version; handle uses the target kept by on_target instead.
    auto* state = static_cast<HttpServer::State*>(cls);
    auto* request = static_cast<Request*>(*request_slot);
    if (request == nullptr) {
        request = new Request();
        *request_slot = request;
    }
    // The caller is a C library, through which no exception may pass.
    try {
        return state->handle(connection, method, upload, upload_size, *request);
    } catch (const std::exception& error) {
        // Nothing foreseen lands here; whatever does ends this request alone.
        log_line("error: " + log_safe(error.what()));
        // Once an answer has been made, a second cannot follow, and closing the connection is what
        // remains.
        if (request->status == 0) return state->text(connection, *request, 500, "server error");
        return MHD_NO;
    }
}

// The request line's target, kept exactly as sent: the site's own rules
// decode it, segment by segment.
void* on_target(void*, const char* uri, MHD_Connection*) {
    // The library hands the returned pointer on as the request slot of on_request and
    // on_completed, and the latter deletes it. The logged time starts here.
    auto* request = new Request();
    request->target = uri != nullptr ? uri : "";
    return request;
}

// libmicrohttpd would decode the target before the handler sees it; the
// handler reads the kept target instead, and the query arguments stay as
// sent but for "+" and "%xx" in them, which only "limit" uses.
std::size_t keep_escapes(void*, MHD_Connection*, char* text) { return std::strlen(text); }

void on_completed(void*, MHD_Connection* connection, void** request_slot, MHD_RequestTerminationCode end) {
    auto* request = static_cast<Request*>(*request_slot);
    if (request == nullptr) return;
    *request_slot = nullptr;
    // handle sets the address in its first call; a request that ended before that gets it here.
    if (request->address.empty()) {
        const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        request->address = client_key(info != nullptr ? info->client_addr : nullptr);
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - request->begun).count();
    // Address, method, quoted target, status, body bytes and time, with "-" for a method or status
    // that was not reached.
    std::string line = request->address + " " + (request->method.empty() ? "-" : log_safe(request->method)) + " \"" +
                       log_safe(request->target) + "\" " +
                       (request->status != 0 ? std::to_string(request->status) : "-") + " " +
                       std::to_string(request->bytes) + " " + std::to_string(ms) + "ms";
    // A request ended by the server's own shutdown gets no mark.
    if (end == MHD_REQUEST_TERMINATED_TIMEOUT_REACHED) line += " timed out";
    else if (end != MHD_REQUEST_TERMINATED_COMPLETED_OK && end != MHD_REQUEST_TERMINATED_DAEMON_SHUTDOWN)
        line += " cut off";
    log_line(line);
    delete request;
}

void on_library_error(void*, const char* format, va_list arguments) {
    // Longer messages are cut to 511 characters. The line end is taken off because log_safe would
    // write it out as \x0A.
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    log_line("http: " + log_safe(line));
}

// A listening socket on `bind`:`port`; throws with the error's name.
int listen_on(const std::string& bind, int port, bool& ipv6, std::string& host) {
    // The zeroed family is AF_UNSPEC, so `bind` may be an IPv4 or IPv6 address or a name; only the
    // first result is used.
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = getaddrinfo(bind.c_str(), service.c_str(), &hints, &found); rc != 0)
        throw std::runtime_error(std::string("the address ") + bind + " is unknown (" + gai_strerror(rc) + ")");
    const int fd = socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    if (fd < 0) {
        freeaddrinfo(found);
        throw std::runtime_error(std::string(strerrorname_np(errno)));
    }
    const int one = 1;
    // Lets a restarted server bind while connections of the previous one linger in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ipv6 = found->ai_family == AF_INET6;
    if (ipv6) {
        const int zero = 0;
        // With this option off, a socket on :: takes IPv4 clients too.
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
    }
    if (::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || listen(fd, 511) != 0) {
        // Saved first, because close and freeaddrinfo may change errno.
        const int error = errno;
        close(fd);
        freeaddrinfo(found);
        throw std::runtime_error(std::string(strerrorname_np(error)));
    }
    freeaddrinfo(found);
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // Reads back the address really bound: with port 0 the system picks the port.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    char text[INET6_ADDRSTRLEN] = "";
    if (ipv6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&address);
        inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        // The brackets part the address's own colons from the port's, as in [::1]:8000.
        host = std::string("[") + text + "]:" + std::to_string(ntohs(a->sin6_port));
    } else {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&address);
        inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        host = std::string(text) + ":" + std::to_string(ntohs(a->sin_port));
    }
    return fd;
}

}  // namespace

HttpServer::HttpServer(const ServerSettings& settings, const Site& site, Store* store)
    : state_(std::make_unique<State>(settings, site, store)) {
    bool ipv6 = false;
    state_->listen_fd = listen_on(settings.bind, settings.port, ipv6, state_->host);
    // rfind, because an IPv6 host has more colons: [::1]:8000 gives 8000.
    state_->port = std::stoi(state_->host.substr(state_->host.rfind(':') + 1));
    unsigned flags = MHD_USE_THREAD_PER_CONNECTION | MHD_USE_POLL_INTERNAL_THREAD | MHD_USE_ERROR_LOG;
    if (ipv6) flags |= MHD_USE_IPv6;
    // Connections may be served before this call returns, so what the callbacks use in State has
    // to be ready by now. daemon is set only afterwards, and the callbacks do not touch it.
    state_->daemon = MHD_start_daemon(
        flags, 0, nullptr, nullptr, &on_request, state_.get(),
        // First, so that the library's complaints about the others reach it.
        MHD_OPTION_EXTERNAL_LOGGER, &on_library_error, nullptr,
        MHD_OPTION_LISTEN_SOCKET, state_->listen_fd,
        MHD_OPTION_CONNECTION_LIMIT, settings.max_connections,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, settings.connections_per_address,
        MHD_OPTION_CONNECTION_TIMEOUT, settings.timeout_seconds,
        // The request's head and the buffers of one connection, all in this
        // much: a longer head is answered 431 by the library.
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<std::size_t>(32 * 1024),
        MHD_OPTION_THREAD_STACK_SIZE, static_cast<std::size_t>(512 * 1024),
        MHD_OPTION_URI_LOG_CALLBACK, &on_target, nullptr,
        MHD_OPTION_UNESCAPE_CALLBACK, &keep_escapes, nullptr,
        MHD_OPTION_NOTIFY_COMPLETED, &on_completed, nullptr,
        MHD_OPTION_END);
    if (state_->daemon == nullptr) {
        // No daemon has taken the socket over, and the destructor does not run when the
        // constructor throws.
        close(state_->listen_fd);
        throw std::runtime_error("the HTTP library did not start");
    }
}

// The library's threads use State until MHD_stop_daemon returns. The body of a destructor runs
// before its members are destroyed, so state_ is freed only after that.
HttpServer::~HttpServer() {
    // Stopping the library closes the listening socket too.
    if (state_->daemon != nullptr) MHD_stop_daemon(state_->daemon);
}

// The port really bound, which differs from the settings when those say 0.
int HttpServer::port() const { return state_->port; }
std::string HttpServer::url() const { return "http://" + state_->host + "/"; }

}  // namespace zwerpel::server
