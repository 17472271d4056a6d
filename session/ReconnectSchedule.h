#pragma once

#include <functional>

// When to try again after a lost session: the first wait, doubling up to a
// ceiling, each shortened by a random part so that many viewers that lost
// the same server do not come back in step (the wait never exceeds the
// doubling sequence). A session that stays up for the stable time starts
// the sequence over. Times in milliseconds. Pure: no timers of its own.
struct ReconnectPolicy
{
    int firstDelayMs = 500;
    int maxDelayMs = 30000;
    int stableMs = 60000;
    double jitter = 0.25;   // share of a wait that may be taken off
};

class ReconnectSchedule
{
public:
    using Policy = ReconnectPolicy;

    // `random` yields values in [0, 1); the default is the global generator.
    explicit ReconnectSchedule(const Policy &policy = Policy(), std::function<double()> random = {});

    const Policy &policy() const { return m_policy; }
    void setPolicy(const Policy &policy) { m_policy = policy; }

    // The wait before the next attempt; each call counts one attempt.
    int nextDelayMs();
    // Back to the first wait (after a stable session or a new login).
    void reset() { m_attempt = 0; }
    int attempts() const { return m_attempt; }

private:
    Policy m_policy;
    std::function<double()> m_random;
    int m_attempt = 0;
};
