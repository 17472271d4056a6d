/*
 * start() creates a JPEG encoder once and keeps it across stop() and start(), makes the picture's
 * folder, and writes a first picture at once so any failure reaches the caller. The timer then
 * rewrites the picture every interval; a failure there only logs a warning and the timer keeps
 * running. stop() halts the timer and leaves the last picture on disk.
 */
#include "PreviewRelay.h"

#include "MediaEncoders.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// The size of the camera's preview pictures.
constexpr int k_width = 640;
constexpr int k_height = 360;

} // namespace

PreviewRelay::PreviewRelay(const QString &path, QObject *parent)
    : QObject(parent)
    , m_path(path)
{
    m_timer.setInterval(k_intervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        QString error;
        if (!writePicture(&error))
            qWarning().noquote() << "camsim: preview picture not written:" << error;
    });
}

PreviewRelay::~PreviewRelay() = default;

bool PreviewRelay::start(QString *error)
{
    if (isRunning())
        return true;
    if (!m_encoder) {
        auto encoder = std::make_unique<JpegEncoder>(k_width, k_height);
        // The encoder is stored only after it opens, so a failed open is tried again on the next
        // start().
        if (!encoder->open(error))
            return false;
        m_encoder = std::move(encoder);
    }
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) {
        *error = QStringLiteral("cannot make the folder of %1").arg(m_path);
        return false;
    }
    // Media time restarts at zero on every start.
    m_clock.start();
    if (!writePicture(error))
        return false;
    m_timer.start();
    return true;
}

void PreviewRelay::stop()
{
    m_timer.stop();
}

bool PreviewRelay::writePicture(QString *error)
{
    QByteArray jpeg;
    if (!m_encoder->encode(m_clock.elapsed(), TestPattern::clockText(QDateTime::currentMSecsSinceEpoch()), &jpeg)) {
        *error = QStringLiteral("the mjpeg encoder failed");
        return false;
    }
    // QSaveFile writes a temporary file beside the target and renames it
    // over the target on commit.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size() || !file.commit()) {
        *error = QStringLiteral("%1: %2").arg(m_path, file.errorString());
        return false;
    }
    return true;
}
