/*
 * Counts ticks since the last picture and since the last level change. tick() reports a stall on
 * the tenth tick without a picture, and lowering the level also restarts the raise period.
 */
#include "StallSupervisor.h"

void StallSupervisor::startView(int level)
{
    m_level = level;
    m_stallTicks = 0;
    m_stalls = 0;
    m_periodTicks = 0;
}

StallSupervisor::Tick StallSupervisor::tick()
{
    Tick t;
    ++m_stallTicks;
    ++m_periodTicks;
    // Using == counts one stall per gap in pictures, however long the gap lasts.
    if (m_stallTicks == k_stallTicks) {
        ++m_stalls;
        t.stallStarted = true;
    }
    // Giving up returns before any level change is made on this tick.
    if (m_stallTicks >= k_giveUpTicks) {
        t.giveUp = true;
        return t;
    }
    if (m_stalls >= k_stallsToLower) {
        if (m_level > 0) {
            --m_level;
            t.levelChanged = true;
        }
        m_stalls = 0;
        m_periodTicks = 0;
    }
    if (m_periodTicks > k_raisePeriodTicks) {
        if (!m_raised && m_level < k_maxLevel) {
            ++m_level;
            m_raised = true;
            t.levelChanged = true;
        }
        // The period restarts even when the level is already at its highest or was raised before.
        m_periodTicks = 0;
        m_stalls = 0;
    }
    return t;
}
