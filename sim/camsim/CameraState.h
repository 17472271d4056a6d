#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Names of the sections that several parts of the simulator read.
inline const QString k_settings = QStringLiteral("settings");
inline const QString k_zwave = QStringLiteral("zwave");

// Everything the simulated camera remembers, as one JSON object of
// sections ("status", "network", "devices", ...). Defaults cover every
// section; a state file overrides any part of them and is rewritten after
// each change, so a restarted simulator carries on where it stopped.
// The account password is deliberately not part of it.
class CameraState
{
public:
    CameraState();

    static QJsonObject defaults();

    // Reads the file (missing: defaults only, the file is written on the
    // first change). false with a message when it is not a JSON object.
    bool load(const QString &path, QString *error);
    bool save(QString *error = nullptr) const;
    QString path() const { return m_path; }

    QJsonObject root() const { return m_root; }

    QJsonObject section(const QString &name) const { return m_root.value(name).toObject(); }
    QString text(const QString &section, const QString &key) const;
    int number(const QString &section, const QString &key) const;
    // Sets one value of an object section and saves.
    void set(const QString &section, const QString &key, const QJsonValue &value);
    // Replaces a whole section at once (one save).
    void setSection(const QString &section, const QJsonObject &values);

    QJsonArray list(const QString &name) const { return m_root.value(name).toArray(); }
    void setList(const QString &name, const QJsonArray &list);

    // The camera clock: now, shifted by the "clock"/"timezone" offset
    // ("GMT+8", "GMT-5"), as the camera reports it ("MMddhhmmyyyy.ss").
    QString systemTime() const;
    static bool parseTimezone(const QString &zone, int *hours);

private:
    QJsonObject m_root;
    QString m_path;
};
