#pragma once

// Watches a running live view one 100 ms tick at a time and steers the
// camera's bitrate level (0..2) by how often the picture stalls: a second
// without a picture is a stall; five stalls lower the level by one; thirty
// seconds without five stalls raise it, once per sign-in. A view that has
// shown nothing for 8 s is given up (the window retries it). Pure state,
// driven by the window's view timer; tests drive it tick by tick.
class StallSupervisor
{
public:
    static constexpr int k_stallTicks = 10;        // 1 s without a picture
    static constexpr int k_stallsToLower = 5;
    static constexpr int k_raisePeriodTicks = 300; // 30 s
    static constexpr int k_giveUpTicks = 80;       // 8 s without a picture
    static constexpr int k_maxLevel = 2;

    // What one tick decided.
    struct Tick
    {
        bool stallStarted = false; // the picture has just been missing for a second
        bool levelChanged = false; // level() is new and goes to the camera
        bool giveUp = false;       // no picture for k_giveUpTicks
    };

    // A new sign-in: the level may be raised once again.
    void signIn() { m_raised = false; }
    // A new view: counters from zero, the level as the view asked for it.
    void startView(int level);
    // A picture was shown.
    void picture() { m_stallTicks = 0; }
    Tick tick();

    int level() const { return m_level; }
    void setLevel(int level) { m_level = level; }

private:
    int m_level = k_maxLevel;
    int m_stallTicks = 0;  // ticks since the last picture
    int m_stalls = 0;      // stalls since the last level change
    int m_periodTicks = 0; // ticks since the last level change
    bool m_raised = false; // raised once since the sign-in
};
