// A TCP relay in front of an X server, for measuring a client over a slow link: it listens on
// 127.0.0.1 port 6000+N (display 127.0.0.1:N), connects each client to the server's unix socket and
// forwards every chunk it reads in either direction a fixed delay later, in order. It logs the
// client's round trips: each time a reply (or the connection set-up's answer) reaches a client
// that had sent nothing for at least one whole round trip, that is, a client that was waiting for
// it. It prints N on standard output once it listens, and runs until it is stopped.
//
// usage: delay_relay --server SOCKET --delay MS --log FILE [--first-display N]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

double now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct Chunk {
    double due;
    std::string bytes;
    bool has_reply;  // server to client: carries a reply or the set-up's answer
};

// One direction of one connection: chunks read, waiting for their time to be written.
struct Direction {
    int from = -1, to = -1;
    std::deque<Chunk> queue;
    bool closed = false;  // the reading side has ended
};

// Where the server's stream of one connection stands: what is left of the current message, and
// the bytes of a header still being gathered.
struct ServerStream {
    bool set_up = false;    // the set-up answer has been passed
    std::string header;     // the first bytes of the current message, up to 8
    std::uint64_t left = 0; // bytes of the current message after its header
    bool little_endian = true;
};

struct Connection {
    int id = 0;
    Direction up, down;  // up: client to server; down: server to client
    ServerStream stream;
    bool byte_order_known = false;
    double last_client_data = 0;
    bool waiting_counted = false;  // this silence of the client's was already counted
};

double delay_ms = 0;
FILE* log_file = nullptr;

std::uint32_t word(const std::string& b, int at, int size, bool little) {
    std::uint32_t v = 0;
    for (int i = 0; i < size; i++) {
        std::uint32_t byte = static_cast<unsigned char>(b[static_cast<size_t>(at + i)]);
        v |= little ? byte << (8 * i) : byte << (8 * (size - 1 - i));
    }
    return v;
}

// Follows the server's stream through a chunk; true when a reply or the set-up answer starts in it.
bool scan_server_bytes(ServerStream& s, const char* data, size_t size) {
    bool reply = false;
    size_t at = 0;
    while (at < size) {
        if (s.left > 0) {
            size_t take = static_cast<size_t>(std::min<std::uint64_t>(s.left, size - at));
            s.left -= take;
            at += take;
            continue;
        }
        size_t need = 8 - s.header.size();
        size_t take = std::min(need, size - at);
        s.header.append(data + at, take);
        at += take;
        if (s.header.size() < 8) break;
        if (!s.set_up) {
            // Set-up answer: 8 bytes, then its length in 4-byte units.
            s.set_up = true;
            reply = true;
            s.left = 4ull * word(s.header, 6, 2, s.little_endian);
        } else {
            unsigned type = static_cast<unsigned char>(s.header[0]) & 0x7f;
            std::uint64_t extra = 0;
            if (type == 1 || type == 35) extra = 4ull * word(s.header, 4, 4, s.little_endian);
            if (type == 1) reply = true;
            s.left = 24 + extra;
        }
        s.header.clear();
    }
    return reply;
}

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

int connect_server(const char* path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads what is there; false when the reading side has ended.
bool read_into(Direction& d, Connection& c, bool from_client) {
    char buffer[65536];
    ssize_t n = read(d.from, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return false;
    if (n < 0) return true;
    double t = now_ms();
    Chunk chunk{t + delay_ms, std::string(buffer, static_cast<size_t>(n)), false};
    if (from_client) {
        if (!c.byte_order_known) {
            c.byte_order_known = true;
            c.stream.little_endian = buffer[0] == 'l';
        }
        c.last_client_data = t;
        c.waiting_counted = false;
    } else {
        chunk.has_reply = scan_server_bytes(c.stream, buffer, static_cast<size_t>(n));
    }
    d.queue.push_back(std::move(chunk));
    return true;
}

// Writes what is due; false when the writing side has failed.
bool write_due(Direction& d, Connection& c, bool to_client) {
    double t = now_ms();
    while (!d.queue.empty() && d.queue.front().due <= t) {
        Chunk& chunk = d.queue.front();
        ssize_t n = write(d.to, chunk.bytes.data(), chunk.bytes.size());
        if (n < 0) return errno == EAGAIN || errno == EINTR;
        if (to_client && chunk.has_reply) {
            // A client silent for a whole round trip was waiting for this.
            if (!c.waiting_counted && t - c.last_client_data >= 1.8 * delay_ms) {
                std::fprintf(log_file, "%.3f round-trip %d\n", t, c.id);
                std::fflush(log_file);
                c.waiting_counted = true;
            }
            chunk.has_reply = false;
        }
        chunk.bytes.erase(0, static_cast<size_t>(n));
        if (!chunk.bytes.empty()) return true;
        d.queue.pop_front();
    }
    return true;
}

volatile sig_atomic_t stopping = 0;
void on_signal(int) { stopping = 1; }

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: delay_relay --server SOCKET --delay MS --log FILE [--first-display N]\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    const char* server_path = nullptr;
    const char* log_path = nullptr;
    int first_display = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--server") server_path = argv[i + 1];
        else if (option == "--delay") delay_ms = std::atof(argv[i + 1]);
        else if (option == "--log") log_path = argv[i + 1];
        else if (option == "--first-display") first_display = std::atoi(argv[i + 1]);
        else usage();
    }
    if (!server_path || !log_path) usage();
    log_file = std::fopen(log_path, "w");
    if (!log_file) {
        std::fprintf(stderr, "delay_relay: cannot write %s\n", log_path);
        return 1;
    }
    std::signal(SIGTERM, on_signal);
    std::signal(SIGINT, on_signal);
    std::signal(SIGPIPE, SIG_IGN);

    int listener = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    int display = -1;
    for (int n = first_display; n < first_display + 200 && display < 0; n++) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(6000 + n));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) display = n;
    }
    if (display < 0 || listen(listener, 8) != 0) {
        std::fprintf(stderr, "delay_relay: no free port from %d\n", 6000 + first_display);
        return 1;
    }
    std::printf("%d\n", display);
    std::fflush(stdout);

    std::vector<Connection*> connections;
    int next_id = 1;
    while (!stopping) {
        std::vector<pollfd> fds{{listener, POLLIN, 0}};
        double t = now_ms(), next_due = -1;
        for (Connection* c : connections) {
            for (Direction* d : {&c->up, &c->down}) {
                short events = d->closed ? 0 : POLLIN;
                if (!d->queue.empty()) {
                    double due = d->queue.front().due;
                    if (due <= t) events |= POLLOUT;
                    else if (next_due < 0 || due < next_due) next_due = due;
                }
                fds.push_back({d->from, static_cast<short>(events & POLLIN), 0});
                fds.push_back({d->to, static_cast<short>(events & POLLOUT), 0});
            }
        }
        int timeout = next_due < 0 ? 1000 : static_cast<int>(next_due - t) + 1;
        if (next_due >= 0 && next_due - t < 1) timeout = 0;
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) {
            int client = accept(listener, nullptr, nullptr);
            int server = client >= 0 ? connect_server(server_path) : -1;
            if (server < 0) {
                if (client >= 0) close(client);
            } else {
                setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
                set_nonblocking(client);
                set_nonblocking(server);
                Connection* c = new Connection;
                c->id = next_id++;
                c->up.from = c->down.to = client;
                c->up.to = c->down.from = server;
                c->last_client_data = now_ms();
                connections.push_back(c);
                std::fprintf(log_file, "%.3f connected %d\n", now_ms(), c->id);
                std::fflush(log_file);
            }
        }
        // The fds of the connections that existed when polling, in the order they were added.
        size_t at = 1;
        size_t polled = (fds.size() - 1) / 4;
        for (size_t i = 0; i < polled && i < connections.size(); i++) {
            Connection* c = connections[i];
            bool ok = true;
            for (Direction* d : {&c->up, &c->down}) {
                bool from_client = d == &c->up;
                if (fds[at].revents & (POLLIN | POLLHUP | POLLERR) && !d->closed && !read_into(*d, *c, from_client))
                    d->closed = true;
                if (!write_due(*d, *c, !from_client)) ok = false;
                at += 2;
            }
            // A side that has ended, once everything it sent is passed on, ends the connection.
            if (!ok || (c->up.closed && c->up.queue.empty()) || (c->down.closed && c->down.queue.empty())) {
                close(c->up.from);
                close(c->up.to);
                c->up.from = -1;
            }
        }
        for (size_t i = 0; i < connections.size();) {
            if (connections[i]->up.from < 0) {
                delete connections[i];
                connections.erase(connections.begin() + static_cast<long>(i));
            } else {
                i++;
            }
        }
    }
    return 0;
}
