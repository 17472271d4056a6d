#pragma once

#include <QtGlobal>

#include <mutex>

// What the streams of one camera put on the wire, and its sound switch,
// shared between the camera's thread (which switches and reads) and the
// streams' worker threads (which send). The switch and the count change
// under one lock, so once setSound(false) has returned, no later audio unit
// goes out and audioUnits() stays where it was.
class StreamTally
{
public:
    struct Counts
    {
        bool sound = true;
        qint64 audioUnits = 0;
        qint64 videoUnits = 0;
    };

    void setSound(bool on)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_counts.sound = on;
    }
    Counts counts() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_counts;
    }

    // Worker side: sends one unit through `send` unless it is sound while
    // the sound is off; counts what was sent.
    template <typename Send>
    void send(bool audio, Send &&sendUnit)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (audio && !m_counts.sound)
            return;
        sendUnit();
        ++(audio ? m_counts.audioUnits : m_counts.videoUnits);
    }

private:
    mutable std::mutex m_mutex;
    Counts m_counts;
};
