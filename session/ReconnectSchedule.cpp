/*
 * Each wait depends only on the policy, the attempt count and the injected random source.
 */
#include "ReconnectSchedule.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

ReconnectSchedule::ReconnectSchedule(const Policy &policy, std::function<double()> random)
    : m_policy(policy), m_random(std::move(random))
{
    if (!m_random)
        m_random = [] { return QRandomGenerator::global()->generateDouble(); };
}

int ReconnectSchedule::nextDelayMs()
{
    // Doubling stops once the ceiling is reached; the shift stays small.
    double base = m_policy.firstDelayMs;
    for (int i = 0; i < m_attempt && base < m_policy.maxDelayMs; ++i)
        base *= 2;
    base = std::min<double>(base, m_policy.maxDelayMs);
    ++m_attempt;
    // Example with the defaults, third call, random 0.5: base 2000, cut 250, wait 1750.
    const double cut = base * m_policy.jitter * std::clamp(m_random(), 0.0, 1.0);
    return std::max(1, int(std::lround(base - cut)));
}
