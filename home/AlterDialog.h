#pragma once

#include <QDialog>
#include <QImage>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

class MessageDialog;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QStackedWidget;

// The alarm record of one camera: downloads the camera's alarm log from
// the picture server, lists its entries (the ones not seen before in bold)
// among the times the viewer saw the camera go offline and come back,
// shows the ten pictures of an entry as thumbnails and one enlarged, and
// saves the enlarged one as JPEG.
//
// Files in the data root, per camera id:
//   "<id>_new_alarm_file.log"  the log as downloaded in this visit
//   "<id>_alarm.log"           the log as it was when the record was last closed
// Closing after a successful download makes the first the second, so the
// next visit shows only newer alarms in bold; a visit whose download failed
// leaves both as they were.
//
// Saved pictures: <data root>/alarm_image/<id>/<stem>_<n>.jpg.
// Lives on the GUI thread; downloads complete through the event loop.
class AlterDialog : public QDialog
{
    Q_OBJECT

public:
    // second: the camera's second text, kept but not used. messages: the
    // shared message panel (the dialog makes its own when null).
    AlterDialog(QWidget *parent, const QString &cameraJid, const QString &second,
                MessageDialog *messages = nullptr);
    ~AlterDialog() override;

    QString cameraId() const { return m_cameraId; }
    QString newLogPath() const;
    QString seenLogPath() const;
    QString saveDir() const;
    QString currentAlarm() const { return m_currentAlarm; }
    int currentImage() const { return m_currentImage; }
    bool imageMode() const { return m_imageMode; }
    const QVector<QImage> &images() const { return m_images; }
    // The file of the last successful save, empty before one.
    QString lastSaved() const { return m_lastSaved; }

signals:
    void got_new_log();

public slots:
    void got_alarm(QNetworkReply *reply);
    void got_image(QNetworkReply *reply);
    void init_list();
    void resize_Event(int width, int height);
    void on_Back_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();
    void on_listWidget_itemDoubleClicked(QListWidgetItem *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildUi();
    void requestLog();
    // The camera's comings and goings from the viewer's presence log.
    void addPresenceRows();
    void chooseImage(int number);
    void showEnlarged();
    static QStringList readLog(const QString &path);

    QString m_cameraId;
    QString m_second;
    QString m_host;
    bool m_validId = false;     // the id is a plain name: files and addresses may use it
    bool m_downloaded = false;  // this visit's log arrived and was stored
    MessageDialog *m_msg = nullptr;
    QNetworkAccessManager *m_net = nullptr;   // owned

    QStringList m_alarmLines;
    QStringList m_newLines;
    QMap<QString, bool> m_unreadMap;   // entry text -> unread
    QSet<QString> m_presenceRows;      // rows of the presence log, without pictures
    QString m_currentAlarm;
    int m_currentImage = -1;
    bool m_imageMode = false;
    QVector<QImage> m_images;
    QString m_lastSaved;

    QStackedWidget *m_pages = nullptr;
    QListWidget *m_list = nullptr;
    QLabel *m_labels[12] = {};   // 0-9 thumbnails, 10 previous, 11 next
    QLabel *m_big = nullptr;
};
