/*
 * Gathers the events a C callback delivers on the library's client thread into a list behind a
 * mutex, so the test thread can read copies through all(), count() and textOf().
 */
#pragma once

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>

#include "bcp_client.h"

// The library's events as they arrive on its client thread, for the test
// thread to look at.
class BcpEvents
{
public:
    struct Event
    {
        QString jid;
        GUI_NOTIFY_ENUM event;
        QString text;
    };

    // userdata must be this BcpEvents instance; jid and text are copied from UTF-8 at once, so the
    // library's pointers need not outlive the call.
    static void callback(void *userdata, const char *jid, GUI_NOTIFY_ENUM event, const char *text)
    {
        auto *self = static_cast<BcpEvents *>(userdata);
        QMutexLocker locker(&self->m_lock);
        self->m_events.append({QString::fromUtf8(jid), event, QString::fromUtf8(text)});
    }

    void clear()
    {
        QMutexLocker locker(&m_lock);
        m_events.clear();
    }

    QList<Event> all() const
    {
        QMutexLocker locker(&m_lock);
        return m_events;
    }

    // An empty jid counts every event of that kind, otherwise jids match ignoring case; counting
    // runs on a copy, with no lock held.
    int count(GUI_NOTIFY_ENUM event, const QString &jid = QString()) const
    {
        int n = 0;
        for (const Event &e : all())
            n += e.event == event && (jid.isEmpty() || e.jid.compare(jid, Qt::CaseInsensitive) == 0);
        return n;
    }

    // Gives the text of the earliest matching event, or an empty string when none came.
    QString textOf(GUI_NOTIFY_ENUM event) const
    {
        for (const Event &e : all()) {
            if (e.event == event)
                return e.text;
        }
        return {};
    }

private:
    mutable QMutex m_lock;
    QList<Event> m_events;
};
