#pragma once

// Turns a drag on the picture into pan and tilt steps. One step is 4 % of
// the picture's width in pixels (at least 1 pixel: a very narrow picture
// pans one step per pixel rather than dividing by zero). Movement below a
// step is kept for the next move of the same drag. Steps are handed out one
// at a time, horizontal ones first, so that the caller can pace them; at
// most k_maxPending per axis wait, so a fast drag does not leave the camera
// turning long after the mouse stopped.
class PanTiltDrag
{
public:
    static constexpr int k_maxPending = 5;
    // Camera directions of one step.
    static constexpr int k_right = 7;
    static constexpr int k_left = 3;
    static constexpr int k_down = 1;
    static constexpr int k_up = 5;

    static int stepPixels(double pictureWidth);

    void add(double pictureWidth, int dx, int dy);
    // The next step's direction, or 0 when none waits.
    int takeStep();
    bool hasSteps() const { return m_stepsX != 0 || m_stepsY != 0; }
    // A new view: forgets remainders and waiting steps.
    void reset();

private:
    int m_restX = 0;   // pixels not yet making a whole step
    int m_restY = 0;
    int m_stepsX = 0;  // signed: positive is rightwards
    int m_stepsY = 0;  // signed: positive is downwards
};
