#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

// A camera stream recorded once and served again, each chunk at its given
// time after the reply, so that every run of a benchmark gets the very same
// bytes at the same pace, and no encoder competes with the programs
// measured.
//
// Serves the helper protocol on 127.0.0.1: PORT and PORT+1 each answer a
// "GET /<path> HTTP/1.0" with a reply head; PORT then carries the stream
// (content without packet framing), PORT+1 nothing, as orvane-streamcam
// does with --framing none. One client at a time. The serving thread is
// the replay's own; everything else runs on the thread that made it.
class StreamReplay
{
public:
    struct Chunk
    {
        double atMs = 0; // after the reply head
        std::string bytes;
    };

    // Reads the content of a helper on 127.0.0.1:port (path /xxx.mkv),
    // without the reply head, until enough(content), asked every
    // checkSeconds, says so or limitSeconds have passed. False, with
    // *error, when it cannot be read or was not enough in time.
    static bool record(int port, double checkSeconds, double limitSeconds,
                       const std::function<bool(const std::string &)> &enough, std::string *content,
                       std::string *error);

    explicit StreamReplay(const std::vector<Chunk> &chunks) : m_chunks(chunks) {}
    ~StreamReplay();
    StreamReplay(const StreamReplay &) = delete;
    StreamReplay &operator=(const StreamReplay &) = delete;

    // Listens on a free pair of ports and starts serving.
    bool start(std::string *error);
    int port() const { return m_port; }

private:
    void serve();

    const std::vector<Chunk> &m_chunks;
    int m_listen[2] = { -1, -1 };
    int m_stop[2] = { -1, -1 }; // a pipe: a byte in it ends serve()
    int m_port = -1;
    std::thread m_thread;
};
