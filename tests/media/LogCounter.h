#pragma once

#include <QMap>
#include <QString>
#include <QtGlobal>

// Counts the debug lines that the media code writes, for the rules that a
// line appears once. Install in a test, read, then uninstall.
class LogCounter
{
public:
    LogCounter() { s_current = this; m_previous = qInstallMessageHandler(&LogCounter::handler); }
    ~LogCounter() { qInstallMessageHandler(m_previous); s_current = nullptr; }
    int count(const QString &line) const { return m_lines.value(line); }
    void clear() { m_lines.clear(); }

private:
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (s_current)
            s_current->m_lines[message] += 1;
    }
    static inline LogCounter *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QMap<QString, int> m_lines;
};
