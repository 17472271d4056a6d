#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class JpegEncoder;

// The camera's preview relay ("mob://"): while it runs, the current test
// picture goes out as a JPEG once a second to one file, which the service's
// web server hands to the viewers of a busy camera. Each picture replaces
// the previous one by a rename, so a reader gets a whole picture, old or
// new, never a part. Lives on the main thread.
class PreviewRelay : public QObject
{
    Q_OBJECT

public:
    static constexpr int k_intervalMs = 1000;

    // path: the picture file, e.g. <root>/camera_image/<id>/show.jpg.
    explicit PreviewRelay(const QString &path, QObject *parent = nullptr);
    ~PreviewRelay() override;

    // Writes the first picture at once, then one per interval; false (with
    // the reason) when the encoder or the file cannot be made.
    bool start(QString *error);
    void stop();
    bool isRunning() const { return m_timer.isActive(); }

private:
    bool writePicture(QString *error);

    QString m_path;
    std::unique_ptr<JpegEncoder> m_encoder;
    QTimer m_timer;
    QElapsedTimer m_clock; // media time of the sliding box, from start()
};
