#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// A camera stream recorded once and served again with its original timing,
// so that every run of a benchmark gets the very same bytes at the same
// pace, and no encoder competes with the programs measured.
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
        double atMs = 0; // after the first byte of the content
        std::string bytes;
    };

    // Reads `seconds` of the stream of a helper on 127.0.0.1:port (path
    // /xxx.mkv), the reply head taken off. False, with *error, when it
    // cannot be read.
    static bool record(int port, double seconds, std::vector<Chunk> *out, std::string *error);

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
