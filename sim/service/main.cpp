// orvane-service: the service's web server for the local stack.
//
// Answers the query endpoint with the XMPP server, domain and update flag
// of an account, and serves the files below --root: camera pictures and
// alarm logs under camera_image/<id>/, upgrade downloads under dl/.
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <string>

namespace {

struct Options
{
    int port = 8080;
    std::string host = "127.0.0.1";
    std::string server = "127.0.0.1";
    std::string domain = "orvane.test";
    std::string update = "0";
    std::string root;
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
        } else {
            return false;
        }
    }
    return true;
}

httplib::Server *g_server = nullptr;

void stop(int)
{
    if (g_server)
        g_server->stop();
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    if (!parse(argc, argv, o)) {
        usage(stderr);
        return 2;
    }

    httplib::Server server;
    g_server = &server;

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

    if (!o.root.empty() && !server.set_mount_point("/", o.root)) {
        std::fprintf(stderr, "orvane-service: cannot serve %s\n", o.root.c_str());
        return 1;
    }

    std::signal(SIGTERM, stop);
    std::signal(SIGINT, stop);
    if (!server.listen(o.host.c_str(), o.port)) {
        std::fprintf(stderr, "orvane-service: cannot listen on %s:%d\n", o.host.c_str(), o.port);
        return 1;
    }
    return 0;
}
