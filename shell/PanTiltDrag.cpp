/*
 * Keeps drag pixels as per-axis remainders and waiting step counts: add() turns the remainders
 * into whole steps, takeStep() hands them out one per call, and reset() clears both.
 */
#include "PanTiltDrag.h"

#include <QtGlobal>

int PanTiltDrag::stepPixels(double pictureWidth)
{
    // A 300-pixel picture gives int(12.0) = 12 pixels per step.
    return qMax(1, int(pictureWidth * 0.04));
}

void PanTiltDrag::add(double pictureWidth, int dx, int dy)
{
    const int step = stepPixels(pictureWidth);
    m_restX += dx;
    m_restY += dy;
    // Division truncates towards zero, so a drag back and forth cancels.
    const int wholeX = m_restX / step;
    const int wholeY = m_restY / step;
    // With a step of 12 and a remainder of 30, wholeX is 2 and 6 pixels stay for the next move.
    m_restX -= wholeX * step;
    m_restY -= wholeY * step;
    // Whole steps above the cap are dropped and do not go back into the remainder.
    m_stepsX = qBound(-k_maxPending, m_stepsX + wholeX, k_maxPending);
    m_stepsY = qBound(-k_maxPending, m_stepsY + wholeY, k_maxPending);
}

int PanTiltDrag::takeStep()
{
    if (m_stepsX != 0) {
        const int direction = m_stepsX > 0 ? k_right : k_left;
        m_stepsX += m_stepsX > 0 ? -1 : 1;
        return direction;
    }
    if (m_stepsY != 0) {
        const int direction = m_stepsY > 0 ? k_down : k_up;
        m_stepsY += m_stepsY > 0 ? -1 : 1;
        return direction;
    }
    return 0;
}

void PanTiltDrag::reset()
{
    m_restX = m_restY = m_stepsX = m_stepsY = 0;
}
