// orvane-service: the service's web server for the local stack.
//
// Answers the query endpoint with the XMPP server, domain and update flag
// of an account, and serves the files below --root: camera pictures and
// alarm logs under camera_image/<id>/, upgrade downloads under dl/tolvex/
// (version.txt, the installer and its .sig, written by sim/release). With
// --tls-port, --cert and --key the same is also served over HTTPS (the
// viewer asks the query endpoint only over HTTPS, or plain HTTP to a
// loopback address, and fetches upgrades over HTTPS alone).
//
// The HTTPS server also plays Weibo for the viewer's microblog sign-in:
//   GET  /oauth2/authorize    the sign-in form (only for --weibo-client-id,
//                             response_type "token" and the redirect_uri
//                             "http://" + --portal-host; else 400)
//   POST /oauth2/authorize    any user name with a non-empty password signs
//                             in: 302 to http://<portal>/#access_token=..&
//                             remind_in=..&expires_in=..&uid=..
//   GET  /2/users/show.json   {"id":uid,"screen_name":user name} for a token
//                             it gave out with that uid, else 401
// A user's uid is stable: 1000000000 plus the 64-bit FNV-1a hash of the user
// name modulo 9000000000 (ten digits). Tokens are 32 random hex digits, kept
// in memory for the server's life.
#include <httplib.h>

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <map>
#include <mutex>
#include <random>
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

// Settings read from the command line; the defaults match the ones usage() prints.
struct Options
{
    int port = 8080;
    std::string host = "127.0.0.1";
    std::string server = "127.0.0.1";
    std::string domain = "orvane.test";
    std::string update = "0";
    std::string root;
    // 0 means no HTTPS server; parse() then accepts a missing cert and key.
    int tlsPort = 0;
    std::string cert;
    std::string key;
    std::string weiboClientId = "4837261950";
    std::string portalHost = "portal.orvane.test";
    // Seconds, placed twice into the sign-in redirect as remind_in and expires_in; parse()
    // requires it to be above 0.
    long long weiboExpiresIn = 2592000;
};

// Prints to stdout for --help and to stderr when parse() fails.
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
                 "  --weibo-client-id ID   the only client_id the fake Weibo signs in for (4837261950)\n"
                 "  --portal-host HOST     where the fake Weibo's sign-in redirects (portal.orvane.test)\n"
                 "  --weibo-expires-in S   lifetime of its tokens, in seconds (2592000)\n"
                 "Endpoints: GET /query/?jid=USER, GET /<path below --root>; over HTTPS also\n"
                 "  GET|POST /oauth2/authorize, GET /2/users/show.json?uid=..&access_token=..\n");
}

// Returns false on an unknown argument, on a flag missing its value, or on a number out of range;
// main() then prints usage and exits with 2. atoi() reads a leading number, so "--port 8080x"
// gives 8080, while "--port abc" gives 0 and fails.
bool parse(int argc, char **argv, Options &o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the following argument as the value and advances i past it, so the loop does not
        // read it as a flag; returns false when the flag is last.
        auto next = [&](std::string &to) {
            if (i + 1 >= argc)
                return false;
            to = argv[++i];
            return true;
        };
        // Scratch text for the numeric values of --port, --tls-port and --weibo-expires-in.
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
        } else if (a == "--weibo-client-id") {
            if (!next(o.weiboClientId))
                return false;
        } else if (a == "--portal-host") {
            if (!next(o.portalHost))
                return false;
        } else if (a == "--weibo-expires-in") {
            if (!next(port))
                return false;
            o.weiboExpiresIn = std::atoll(port.c_str());
            if (o.weiboExpiresIn <= 0)
                return false;
        } else {
            return false;
        }
    }
    // HTTPS needs both --cert and --key; a cert and key given without --tls-port are accepted and
    // left unused.
    return o.tlsPort == 0 || (!o.cert.empty() && !o.key.empty());
}

// SIGTERM and SIGINT only write a byte here; main() reads it and stops the
// servers from its own thread (stopping them is not async-signal-safe).
int g_stopPipe[2] = {-1, -1};

// Saves and restores errno because write() may change it under the code the signal interrupted. A
// failed write is ignored, since the byte only serves to wake poll().
void onStopSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_stopPipe[1], &byte, 1);
    errno = saved;
}

// Blocks until the pipe is readable. A signal that lands during poll() makes it fail with EINTR,
// and it polls again; the byte itself is never read.
void waitForStop()
{
    pollfd p{g_stopPipe[0], POLLIN, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

// Registers the query endpoint. The reply text is built once and copied into the handler, so every
// request gets the same answer, whatever jid it names.
void routes(httplib::Server &server, const Options &o)
{
    // The reply is a bare sequence of elements, without a root.
    const std::string reply = "<server>" + o.server + "</server>\n<domain>" + o.domain + "</domain>\n<update>"
        + o.update + "</update>\n";
    auto query = [reply](const httplib::Request &req, httplib::Response &res) {
        // The jid is only logged. fflush() makes the line appear at once when stdout is a pipe,
        // where C output is otherwise buffered.
        std::printf("query jid=%s\n", req.get_param_value("jid").c_str());
        std::fflush(stdout);
        res.set_content(reply, "text/xml");
    };
    // Both spellings are registered so that /query and /query/ answer alike.
    server.Get("/query", query);
    server.Get("/query/", query);
}


// --- The fake Weibo ------------------------------------------------------

std::string htmlEscaped(const std::string &text)
{
    std::string out;
    // Replaces the five characters that matter in element text and quoted attribute values; "a<b"
    // becomes "a&lt;b".
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string jsonEscaped(const std::string &text)
{
    std::string out;
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            out += code;
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string uidOf(const std::string &user)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : user) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return std::to_string(1000000000ull + hash % 9000000000ull);
}

// Keeps the tokens it hands out and answers the three sign-in routes. It holds a reference to the
// Options, which must outlive it.
class FakeWeibo
{
public:
    explicit FakeWeibo(const Options &o) : m_o(o) {}

    void routes(httplib::Server &server)
    {
        // Echoes client_id and redirect_uri, escaped, into hidden fields and fixes response_type
        // to token, so the form's POST passes the same clientAccepted() check.
        server.Get("/oauth2/authorize", [this](const httplib::Request &req, httplib::Response &res) {
            if (!clientAccepted(req, res))
                return;
            const std::string page =
                "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Weibo</title></head><body>"
                "<h1>Sign in to Weibo</h1>"
                "<form id=\"form\" method=\"post\" action=\"/oauth2/authorize\">"
                "<input type=\"hidden\" name=\"client_id\" value=\"" + htmlEscaped(req.get_param_value("client_id")) + "\">"
                "<input type=\"hidden\" name=\"response_type\" value=\"token\">"
                "<input type=\"hidden\" name=\"redirect_uri\" value=\"" + htmlEscaped(req.get_param_value("redirect_uri")) + "\">"
                "<p><label>User <input id=\"userId\" name=\"userId\"></label></p>"
                "<p><label>Password <input id=\"passwd\" name=\"passwd\" type=\"password\"></label></p>"
                "<p><input id=\"submit\" type=\"submit\" value=\"Sign in\"></p>"
                "</form></body></html>";
            res.set_content(page, "text/html; charset=utf-8");
        });
        // httplib puts the fields of a url-encoded form body among the request's params, so the
        // form's fields are read like query parameters.
        server.Post("/oauth2/authorize", [this](const httplib::Request &req, httplib::Response &res) {
            if (!clientAccepted(req, res))
                return;
            const std::string user = req.get_param_value("userId");
            // Any non-empty password is accepted, and the password is never stored.
            if (user.empty() || req.get_param_value("passwd").empty()) {
                refuse(res, 400, "A user name and a password are needed.");
                return;
            }
            const std::string uid = uidOf(user);
            // newToken() takes m_mutex itself, so it has to run before the lock below; calling it
            // under that lock would deadlock on the non-recursive std::mutex.
            const std::string token = newToken();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Each sign-in adds a new token; earlier tokens of the same user stay valid and
                // carry the same uid.
                m_tokens[token] = {uid, user};
            }
            // Never the token: the output is a test's log.
            std::printf("weibo sign-in user=%s uid=%s\n", user.c_str(), uid.c_str());
            std::fflush(stdout);
            const std::string expires = std::to_string(m_o.weiboExpiresIn);
            res.status = 302;
            res.set_header("Location", "http://" + m_o.portalHost + "/#access_token=" + token + "&remind_in=" + expires
                                           + "&expires_in=" + expires + "&uid=" + uid);
        });
        server.Get("/2/users/show.json", [this](const httplib::Request &req, httplib::Response &res) {
            std::string name;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Both the token and the uid must match the grant; a valid token paired with
                // another user's uid gets 401.
                const auto it = m_tokens.find(req.get_param_value("access_token"));
                if (it != m_tokens.end() && it->second.uid == req.get_param_value("uid"))
                    name = it->second.name;
            }
            // Every grant has a non-empty name, because the POST refuses an empty user, so an
            // empty name here means no match.
            if (name.empty()) {
                res.status = 401;
                res.set_content(R"({"error":"invalid_access_token","error_code":21332})", "application/json");
                return;
            }
            // The uid is written unquoted, as a JSON number; it matched the stored ten-digit uid,
            // so it holds only digits.
            res.set_content("{\"id\":" + req.get_param_value("uid") + ",\"screen_name\":\"" + jsonEscaped(name) + "\"}",
                            "application/json; charset=utf-8");
        });
    }

private:
    struct Grant
    {
        std::string uid;
        std::string name;
    };

    bool clientAccepted(const httplib::Request &req, httplib::Response &res)
    {
        if (req.get_param_value("client_id") != m_o.weiboClientId) {
            refuse(res, 400, "Unknown application (client_id).");
            return false;
        }
        if (req.get_param_value("response_type") != "token"
            || req.get_param_value("redirect_uri") != "http://" + m_o.portalHost) {
            refuse(res, 400, "The redirect address does not match the application.");
            return false;
        }
        return true;
    }

    // Sends an error page with the given status; the message is escaped before it goes into the
    // heading.
    static void refuse(httplib::Response &res, int status, const std::string &why)
    {
        res.status = status;
        res.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Error</title></head><body>"
                        "<h1 id=\"error\">" + htmlEscaped(why) + "</h1></body></html>",
                        "text/html; charset=utf-8");
    }

    // Four 32-bit draws from random_device, each printed as eight zero-padded lowercase hex
    // digits, make 32 digits; part holds the eight digits plus the terminator. The lock serializes
    // use of the shared random_device across worker threads.
    std::string newToken()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::string token;
        for (int i = 0; i < 4; ++i) {
            char part[9];
            std::snprintf(part, sizeof part, "%08" PRIx32, std::uint32_t(m_random()));
            token += part;
        }
        return token;
    }

    const Options &m_o;
    std::mutex m_mutex; // the server's worker threads share the tokens
    std::map<std::string, Grant> m_tokens;
    std::random_device m_random;
};

} // namespace

int main(int argc, char **argv)
{
    Options o;
    if (!parse(argc, argv, o)) {
        usage(stderr);
        return 2;
    }

    // Plain HTTP comes first and HTTPS second; ports[] below follows the same order.
    std::vector<std::unique_ptr<httplib::Server>> servers;
    servers.push_back(std::make_unique<httplib::Server>());
    if (o.tlsPort != 0) {
        // SSLServer derives from httplib::Server, so both kinds share the vector. is_valid() is
        // false when the cert or key cannot be loaded.
        auto tls = std::make_unique<httplib::SSLServer>(o.cert.c_str(), o.key.c_str());
        if (!tls->is_valid()) {
            std::fprintf(stderr, "orvane-service: cannot use %s with %s\n", o.cert.c_str(), o.key.c_str());
            return 1;
        }
        servers.push_back(std::move(tls));
    }
    FakeWeibo weibo(o);
    // The fake Weibo is served only on the HTTPS server, the last one in the vector.
    if (o.tlsPort != 0)
        weibo.routes(*servers.back());
    for (auto &server : servers) {
        routes(*server, o);
        // set_mount_point() fails when --root is not an existing directory; without --root, only
        // the routes are served.
        if (!o.root.empty() && !server->set_mount_point("/", o.root)) {
            std::fprintf(stderr, "orvane-service: cannot serve %s\n", o.root.c_str());
            return 1;
        }
    }
    // With only one server, ports[1] is never read.
    const int ports[] = {o.port, o.tlsPort};
    for (size_t i = 0; i < servers.size(); ++i) {
        // Every port is bound before any thread starts, so a port that is already taken ends the
        // program before it serves anything.
        if (!servers[i]->bind_to_port(o.host.c_str(), ports[i])) {
            std::fprintf(stderr, "orvane-service: cannot listen on %s:%d\n", o.host.c_str(), ports[i]);
            return 1;
        }
    }

    // The pipe exists before the handlers are installed, so onStopSignal() never writes to -1.
    if (::pipe(g_stopPipe) != 0) {
        std::perror("orvane-service: pipe");
        return 1;
    }
    // No SA_RESTART is set, so a signal interrupts poll() with EINTR, which waitForStop() retries.
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    std::vector<std::thread> threads;
    // Each thread holds a reference to its unique_ptr in servers, and the vector is not changed
    // again while the threads run.
    for (auto &server : servers)
        threads.emplace_back([&server] { server->listen_after_bind(); });
    // A stop before a server runs would not reach it.
    for (auto &server : servers) {
        while (!server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The main thread sleeps here until SIGTERM or SIGINT arrives.
    waitForStop();
    // stop() makes listen_after_bind() return in each thread, so the joins below finish.
    for (auto &server : servers)
        server->stop();
    for (auto &t : threads)
        t.join();
    return 0;
}
