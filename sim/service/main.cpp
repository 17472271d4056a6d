// orvane-service: the service's web server for the local stack.
//
// Answers the query endpoint with the XMPP server, domain and update flag
// of an account, and serves the files below --root: camera pictures and
// alarm logs under camera_image/<id>/, upgrade downloads under dl/tolvex/
// (version.txt, the installer and its .sig, written by sim/release). With
// --tls-port, --cert and --key the same is also served over HTTPS (the
// viewer asks the query endpoint only over HTTPS, or plain HTTP to a
// loopback address, and fetches upgrades over HTTPS alone).
#include <httplib.h>

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

namespace {

struct Options
{
    int port = 8080;
    std::string host = "127.0.0.1";
    std::string server = "127.0.0.1";
    std::string domain = "orvane.test";
    std::string update = "0";
    std::string root;
    int tlsPort = 0;
    std::string cert;
    std::string key;
};

void usage(FILE *out)
{
    std::fprintf(out,
                 "usage: orvane-service [options]\n"
                 "  --port N        TCP port to listen on (8080)\n"
                 "  --host ADDR     address to listen on (127.0.0.1)\n"
                 "  --server HOST   XMPP server named by the query endpoint (127.0.0.1)\n"
                 "  --domain NAME   XMPP domain named by the query endpoint (orvane.test)\n"
                 "  --update FLAG   update flag of the query endpoint (0)\n"
                 "  --root DIR      folder served for pictures, alarm logs and downloads\n"
                 "  --tls-port N    also serve HTTPS on port N, with --cert FILE and --key FILE (PEM)\n"
                 "Endpoints: GET /query/?jid=USER, GET /<path below --root>\n");
}

bool parse(int argc, char **argv, Options &o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](std::string &to) {
            if (i + 1 >= argc)
                return false;
            to = argv[++i];
            return true;
        };
        std::string port;
        if (a == "--help" || a == "-h") {
            usage(stdout);
            std::exit(0);
        } else if (a == "--port") {
            if (!next(port))
                return false;
            o.port = std::atoi(port.c_str());
            if (o.port <= 0 || o.port > 65535)
                return false;
        } else if (a == "--host") {
            if (!next(o.host))
                return false;
        } else if (a == "--server") {
            if (!next(o.server))
                return false;
        } else if (a == "--domain") {
            if (!next(o.domain))
                return false;
        } else if (a == "--update") {
            if (!next(o.update))
                return false;
        } else if (a == "--root") {
            if (!next(o.root))
                return false;
        } else if (a == "--tls-port") {
            if (!next(port))
                return false;
            o.tlsPort = std::atoi(port.c_str());
            if (o.tlsPort <= 0 || o.tlsPort > 65535)
                return false;
        } else if (a == "--cert") {
            if (!next(o.cert))
                return false;
        } else if (a == "--key") {
            if (!next(o.key))
                return false;
        } else {
            return false;
        }
    }
    return o.tlsPort == 0 || (!o.cert.empty() && !o.key.empty());
}

// SIGTERM and SIGINT only write a byte here; main() reads it and stops the
// servers from its own thread (stopping them is not async-signal-safe).
int g_stopPipe[2] = {-1, -1};

void onStopSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_stopPipe[1], &byte, 1);
    errno = saved;
}

void waitForStop()
{
    pollfd p{g_stopPipe[0], POLLIN, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

void routes(httplib::Server &server, const Options &o)
{
    // The reply is a bare sequence of elements, without a root.
    const std::string reply = "<server>" + o.server + "</server>\n<domain>" + o.domain + "</domain>\n<update>"
        + o.update + "</update>\n";
    auto query = [reply](const httplib::Request &req, httplib::Response &res) {
        std::printf("query jid=%s\n", req.get_param_value("jid").c_str());
        std::fflush(stdout);
        res.set_content(reply, "text/xml");
    };
    server.Get("/query", query);
    server.Get("/query/", query);
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    if (!parse(argc, argv, o)) {
        usage(stderr);
        return 2;
    }

    std::vector<std::unique_ptr<httplib::Server>> servers;
    servers.push_back(std::make_unique<httplib::Server>());
    if (o.tlsPort != 0) {
        auto tls = std::make_unique<httplib::SSLServer>(o.cert.c_str(), o.key.c_str());
        if (!tls->is_valid()) {
            std::fprintf(stderr, "orvane-service: cannot use %s with %s\n", o.cert.c_str(), o.key.c_str());
            return 1;
        }
        servers.push_back(std::move(tls));
    }
    for (auto &server : servers) {
        routes(*server, o);
        if (!o.root.empty() && !server->set_mount_point("/", o.root)) {
            std::fprintf(stderr, "orvane-service: cannot serve %s\n", o.root.c_str());
            return 1;
        }
    }
    const int ports[] = {o.port, o.tlsPort};
    for (size_t i = 0; i < servers.size(); ++i) {
        if (!servers[i]->bind_to_port(o.host.c_str(), ports[i])) {
            std::fprintf(stderr, "orvane-service: cannot listen on %s:%d\n", o.host.c_str(), ports[i]);
            return 1;
        }
    }

    if (::pipe(g_stopPipe) != 0) {
        std::perror("orvane-service: pipe");
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    std::vector<std::thread> threads;
    for (auto &server : servers)
        threads.emplace_back([&server] { server->listen_after_bind(); });
    // A stop before a server runs would not reach it.
    for (auto &server : servers) {
        while (!server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    waitForStop();
    for (auto &server : servers)
        server->stop();
    for (auto &t : threads)
        t.join();
    return 0;
}
