/*
 * Records one alarm of the simulated camera on disk. It writes ten JPEG frames named by the
 * alarm's stem, then rewrites the whole alarm log with the new record appended. Records past
 * k_maxRecords are dropped, oldest first, together with their pictures. Every file goes through
 * QSaveFile, so a failed write leaves the earlier file as it was. Without the streaming build no
 * pictures can be made, and record fails before the log is touched.
 */
#include "AlarmLog.h"

#ifdef ORVANE_CAMSIM_STREAMCAM
#include "MediaEncoders.h"
#endif

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>

namespace {

// The size of the camera's alarm pictures.
constexpr int k_width = 640;
constexpr int k_height = 360;
// Frames of an alarm are this far apart in the test picture's media time
// (the encoder counts whole seconds).
constexpr qint64 k_frameStepMs = 1000;

bool writeFile(const QString &path, const QByteArray &data, QString *error)
{
    QSaveFile file(path);
    // The data reaches the path only on commit; a failed open or short write leaves it uncommitted
    // and the old file stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool writePictures(const QDir &dir, const QString &stem, const QDateTime &when, QString *error)
{
#ifdef ORVANE_CAMSIM_STREAMCAM
    JpegEncoder encoder(k_width, k_height);
    if (!encoder.open(error))
        return false;
    // Every frame carries the same local time; only the media time differs, from 0 to 9000 ms.
    const QString clock = when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    for (int n = 0; n < AlarmLog::k_pictures; ++n) {
        QByteArray jpeg;
        if (!encoder.encode(n * k_frameStepMs, clock, &jpeg)) {
            *error = QStringLiteral("the mjpeg encoder failed");
            return false;
        }
        if (!writeFile(dir.filePath(QStringLiteral("%1_%2.jpg").arg(stem).arg(n)), jpeg, error))
            return false;
    }
    return true;
#else
    Q_UNUSED(dir)
    Q_UNUSED(stem)
    Q_UNUSED(when)
    *error = QStringLiteral("built without the streaming camera: no alarm pictures");
    return false;
#endif
}

// The records of an existing log, each exactly k_recordBytes long.
QList<QByteArray> readRecords(const QString &path)
{
    QList<QByteArray> records;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return records;
    const QByteArray data = file.readAll();
    // Records start after the 4-byte head, whose count is not read, and a trailing partial record
    // is dropped; a missing or unreadable log gives no records, so the first alarm starts a new
    // log.
    for (int at = AlarmLog::k_headBytes; at + AlarmLog::k_recordBytes <= data.size(); at += AlarmLog::k_recordBytes)
        records << data.mid(at, AlarmLog::k_recordBytes);
    return records;
}

} // namespace

namespace AlarmLog {

QString stem(const QDateTime &when)
{
    return when.toUTC().toString(QStringLiteral("yyyyMMdd_hhmmss_zzz"));
}

bool record(const QString &pictureDir, const QString &cameraId, const QString &device, const QDateTime &when,
            QString *error)
{
    const QDir dir(QDir(pictureDir).filePath(QStringLiteral("camera_image/%1").arg(cameraId)));
    if (!QDir().mkpath(dir.path())) {
        *error = QStringLiteral("cannot make %1").arg(dir.path());
        return false;
    }
    const QString name = stem(when);
    if (!writePictures(dir, name, when, error))
        return false;

    const QString logPath = dir.filePath(QStringLiteral("alarm.log"));
    QList<QByteArray> records = readRecords(logPath);
    QByteArray entry = QStringLiteral("%1/%2 %3")
                           .arg(name, when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), device)
                           .toUtf8()
                           .left(k_recordBytes - 1);
    entry.append(QByteArray(k_recordBytes - entry.size(), '\0'));
    records << entry;
    while (records.size() > k_maxRecords) {
        const QByteArray gone = records.takeFirst();
        // The text before the first '/' is the stem, which names the ten pictures to delete.
        const QString goneStem = QString::fromUtf8(gone.left(gone.indexOf('/')));
        for (int n = 0; n < k_pictures; ++n)
            QFile::remove(dir.filePath(QStringLiteral("%1_%2.jpg").arg(goneStem).arg(n)));
    }

    QByteArray log(k_headBytes, '\0');
    // The count fills the head's four bytes big-endian, and the records follow in list order,
    // oldest first.
    qToBigEndian<quint32>(quint32(records.size()), log.data());
    for (const QByteArray &r : records)
        log += r;
    return writeFile(logPath, log, error);
}

} // namespace AlarmLog
