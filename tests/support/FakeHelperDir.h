#pragma once

#include "HelperProcess.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

// The stand-in helper program (tests/lan/fake_helper.cpp) under the names
// of the real helpers, and what it recorded. A test using it defines
// FAKE_HELPER as the stand-in's path.
struct FakeHelperDir
{
    QTemporaryDir dir;
    FakeHelperDir()
    {
        for (const char *name : {"jv", "VARA_Reciever", "VARA_sender"})
            QFile::link(QStringLiteral(FAKE_HELPER), dir.filePath(QString::fromLatin1(name)));
    }
    QString record() const { return dir.filePath(QStringLiteral("record.txt")); }
    // Status datagrams the stand-in writes to its standard output, one a
    // line, once it has its session key.
    void setStatusLines(const QByteArray &lines)
    {
        QFile f(dir.filePath(QStringLiteral("status.txt")));
        if (f.open(QIODevice::WriteOnly))
            f.write(lines);
    }
    QStringList lines() const
    {
        QFile f(record());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList values(const QString &prefix) const
    {
        QStringList out;
        for (const QString &line : lines()) {
            if (line.startsWith(prefix + QLatin1Char(' ')))
                out << line.mid(prefix.size() + 1);
        }
        return out;
    }
    QProcessEnvironment environment(bool ignoreExit = false, int die = -1) const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("FAKE_HELPER_RECORD"), record());
        if (ignoreExit)
            e.insert(QStringLiteral("FAKE_HELPER_IGNORE_EXIT"), QStringLiteral("1"));
        if (die >= 0)
            e.insert(QStringLiteral("FAKE_HELPER_DIE"), QString::number(die));
        e.insert(QStringLiteral("FAKE_HELPER_STATUS"), dir.filePath(QStringLiteral("status.txt")));
        return e;
    }
    void prepare(HelperProcess &helper, bool ignoreExit = false, int die = -1) const
    {
        helper.setProgramDirectory(dir.path());
        helper.setEnvironment(environment(ignoreExit, die));
    }
};

