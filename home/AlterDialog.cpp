/*
 * Runs one visit to a camera's alarm record. The constructor lists the viewer's presence rows and
 * asks for the log; got_alarm() stores it beside the log seen last time; init_list() compares the
 * two to bold the unread entries. A double click asks for the entry's ten pictures, got_image()
 * places each reply by its number, and the destructor makes this visit's log the seen one. Every
 * reply of the one network manager reaches both got_alarm() and got_image(), which pick theirs by
 * the reply's path. m_currentAlarm, m_currentImage and m_images are the state the picture page's
 * slots share.
 */
#include "AlterDialog.h"

#include "AlarmServer.h"
#include "AppPaths.h"
#include "BoundedDownload.h"
#include "HomeDevices.h"
#include "Icons.h"
#include "MessageDialog.h"
#include "NetworkPicture.h"
#include "PictureFile.h"
#include "PresenceLog.h"
#include "ServiceConfig.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSaveFile>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int k_arrowSize = 50;
constexpr QSize k_thumbSize(64, 36);
constexpr int k_normalWeight = 50;
constexpr int k_boldWeight = 75;

void setWeight(QListWidgetItem *item, int weight)
{
    QFont font = item->font();
    font.setWeight(weight);
    item->setFont(font);
}

} // namespace

AlterDialog::AlterDialog(QWidget *parent, const QString &cameraJid, const QString &second, MessageDialog *messages)
    : QDialog(parent)
    , m_cameraId(cameraJid.section(QLatin1Char('@'), 0, 0))
    , m_second(second)
    , m_host(ServiceConfig::pictureHost())
    , m_validId(AlarmServer::isPlainName(m_cameraId))
    , m_msg(messages ? messages : new MessageDialog(this))
    , m_images(AlarmServer::k_pictures)
{
    HomeDevices::initResources();
    // A frameless child drawn over the main window's view, like the other panels.
    setWindowFlags(Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    buildUi();
    if (parent) {
        setGeometry(1, HomeDevices::k_panelTop, parent->width() - 1, parent->height() - HomeDevices::k_panelTop);
        // The main window tells its new size; other parents do not have the signal.
        if (parent->metaObject()->indexOfSignal("view_resize(int,int)") >= 0)
            connect(parent, SIGNAL(view_resize(int,int)), this, SLOT(resize_Event(int,int)));
    }
    m_net = new QNetworkAccessManager(this);
    // Every finished reply goes to both slots, and each returns at once for replies that are not
    // its own.
    connect(m_net, &QNetworkAccessManager::finished, this, &AlterDialog::got_alarm);
    connect(m_net, &QNetworkAccessManager::finished, this, &AlterDialog::got_image);
    // Both slots above have run (same thread, in connection order).
    connect(m_net, &QNetworkAccessManager::finished, this, [](QNetworkReply *reply) { reply->deleteLater(); });
    connect(this, &AlterDialog::got_new_log, this, &AlterDialog::init_list);
    // The viewer's own record shows at once; the alarms join it when their
    // log arrives.
    addPresenceRows();
    // Presence rows added before the log arrives sort on their own; init_list() later clears them
    // and adds them again together with the alarms.
    m_list->sortItems(Qt::DescendingOrder);
    requestLog();
}

AlterDialog::~AlterDialog()
{
    // Only a log that arrived in this visit becomes the seen one: after a
    // failed download the previous seen log keeps its unread marks.
    if (!m_downloaded || !QFile::exists(seenLogPath()))
        return;
    // QFile::rename() does not replace an existing file, so the old seen log is removed first and
    // the new one then takes its name.
    QFile::remove(seenLogPath());
    QFile::rename(newLogPath(), seenLogPath());
}

QString AlterDialog::newLogPath() const
{
    return QStringLiteral("%1/%2_new_alarm_file.log").arg(AppPaths::dataRoot(), m_cameraId);
}

QString AlterDialog::seenLogPath() const
{
    return QStringLiteral("%1/%2_alarm.log").arg(AppPaths::dataRoot(), m_cameraId);
}

QString AlterDialog::saveDir() const
{
    // The trailing slash lets on_pushButton_3_clicked() append the file name directly.
    return QDir::fromNativeSeparators(QStringLiteral("%1/alarm_image/%2/").arg(AppPaths::dataRoot(), m_cameraId));
}

void AlterDialog::buildUi()
{
    setWindowTitle(tr("Dialog"));
    setObjectName(QStringLiteral("AlterDialog"));
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *heading = new QLabel(tr("Alarm Record"), this);
    heading->setObjectName(QStringLiteral("label_title"));
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    // The object names set here are what connectSlotsByName() matches: "Back" reaches
    // on_Back_clicked(), "listWidget" the double-click slot, and "pushButton_2" and "pushButton_3"
    // the back and download slots.
    auto *back = new QPushButton(tr("Back"), this);
    back->setObjectName(QStringLiteral("Back"));
    top->addWidget(heading);
    top->addStretch();
    top->addWidget(back);
    outer->addLayout(top);

    m_pages = new QStackedWidget(this);
    m_list = new QListWidget(m_pages);
    m_list->setObjectName(QStringLiteral("listWidget"));
    m_pages->addWidget(m_list);

    auto *imagePage = new QWidget(m_pages);
    auto *imageLayout = new QVBoxLayout(imagePage);
    auto *bigRow = new QHBoxLayout;
    for (int i = 0; i < 12; ++i) {
        m_labels[i] = new QLabel(imagePage);
        m_labels[i]->setObjectName(QStringLiteral("label_%1").arg(i));
        // All twelve labels pass through eventFilter(), which turns presses on them into picture
        // choices.
        m_labels[i]->installEventFilter(this);
    }
    m_labels[10]->setPixmap(Icons::pixmap(QStringLiteral(":/image/br_prev.png"), QSize(k_arrowSize, k_arrowSize)));
    m_labels[11]->setPixmap(Icons::pixmap(QStringLiteral(":/image/br_next.png"), QSize(k_arrowSize, k_arrowSize)));
    m_big = new QLabel(imagePage);
    m_big->setObjectName(QStringLiteral("label_big"));
    m_big->setAlignment(Qt::AlignCenter);
    m_big->setMinimumSize(160, 90);
    // An ignored size hint keeps a large pixmap from growing the label and the dialog;
    // showEnlarged() scales to whatever size the layout gives.
    m_big->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    bigRow->addWidget(m_labels[10]);
    bigRow->addWidget(m_big, 1);
    bigRow->addWidget(m_labels[11]);
    imageLayout->addLayout(bigRow, 1);
    auto *thumbs = new QHBoxLayout;
    for (int i = 0; i < AlarmServer::k_pictures; ++i) {
        m_labels[i]->setFixedSize(k_thumbSize);
        m_labels[i]->setAlignment(Qt::AlignCenter);
        m_labels[i]->setFrameShape(QFrame::StyledPanel);
        m_labels[i]->setCursor(Qt::PointingHandCursor);
        thumbs->addWidget(m_labels[i]);
    }
    imageLayout->addLayout(thumbs);
    auto *buttons = new QHBoxLayout;
    auto *toList = new QPushButton(tr("Back"), imagePage);
    toList->setObjectName(QStringLiteral("pushButton_2"));
    auto *save = new QPushButton(tr("Download"), imagePage);
    save->setObjectName(QStringLiteral("pushButton_3"));
    buttons->addStretch();
    buttons->addWidget(toList);
    buttons->addWidget(save);
    imageLayout->addLayout(buttons);
    m_pages->addWidget(imagePage);
    outer->addWidget(m_pages, 1);

    QMetaObject::connectSlotsByName(this);
}

void AlterDialog::requestLog()
{
    // Without a plain id no request is made, so the list keeps only the presence rows and
    // m_downloaded stays false.
    if (!m_validId) {
        qWarning().noquote() << "alarm record: the camera id is not a plain name:" << m_cameraId;
        return;
    }
    QNetworkReply *reply = m_net->get(QNetworkRequest(AlarmServer::logUrl(m_host, m_cameraId)));
    BoundedDownload::bound(reply, AlarmServer::k_maxLogBytes);
}

void AlterDialog::got_alarm(QNetworkReply *reply)
{
    // The log's own address only: a picture whose stem contains "log" is not it.
    if (!reply->url().path().endsWith(QLatin1String("/alarm.log")) || reply->error() != QNetworkReply::NoError)
        return;
    const QByteArray body = reply->readAll();
    // A body over the bound is dropped whole rather than stored cut off.
    if (body.size() > AlarmServer::k_maxLogBytes)
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // write leaves the earlier new log untouched.
    QSaveFile file(newLogPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit()) {
        qWarning().noquote() << "alarm record: cannot store the log:" << file.errorString();
        return;
    }
    m_downloaded = true;
    // On first use everything counts as seen.
    if (!QFile::exists(seenLogPath()))
        QFile::copy(newLogPath(), seenLogPath());
    emit got_new_log();
}

QStringList AlterDialog::readLog(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing or unreadable file gives an empty list, and at most the log bound is read.
    return AlarmServer::entries(file.read(AlarmServer::k_maxLogBytes));
}

void AlterDialog::init_list()
{
    m_alarmLines = readLog(seenLogPath());
    m_newLines = readLog(newLogPath());
    m_unreadMap.clear();
    m_newLines.sort();
    // The map keys every entry once, in text order, as unread; entries also found in the seen log
    // are then turned read. With seen A, B and new A, B, C, only C is bold.
    for (const QString &line : qAsConst(m_newLines))
        m_unreadMap.insert(line, true);
    for (const QString &line : qAsConst(m_alarmLines)) {
        auto it = m_unreadMap.find(line);
        if (it != m_unreadMap.end())
            *it = false;
    }
    // Sorting is off while rows are added, so no insertion re-sorts the list; it is turned back on
    // afterwards so the list stays in descending text order.
    m_list->setSortingEnabled(false);
    m_list->clear();
    for (auto it = m_unreadMap.cbegin(); it != m_unreadMap.cend(); ++it) {
        auto *item = new QListWidgetItem(it.key(), m_list);
        setWeight(item, it.value() ? k_boldWeight : k_normalWeight);
    }
    addPresenceRows();
    m_list->setSortingEnabled(true);
    m_list->sortItems(Qt::DescendingOrder);
}

void AlterDialog::addPresenceRows()
{
    // The stem and the time as the alarms show them, and what happened in
    // words: these rows have no pictures.
    m_presenceRows.clear();
    for (const QString &entry : PresenceLog::entries(m_cameraId)) {
        // section(' ', 0, -2) drops the entry's last space-separated word, so an entry of three
        // words keeps its first two before the words that say what happened.
        const QString row = entry.section(QLatin1Char(' '), 0, -2) + QLatin1Char(' ')
            + (PresenceLog::isOnline(entry) ? tr("Camera came online") : tr("Camera went offline"));
        // The row's text is remembered so a double click can tell it from an alarm entry.
        m_presenceRows.insert(row);
        new QListWidgetItem(row, m_list);
    }
}

void AlterDialog::on_listWidget_itemDoubleClicked(QListWidgetItem *item)
{
    if (!item || m_presenceRows.contains(item->text()))
        return;
    // Only the row's weight changes; m_unreadMap still holds the entry as unread.
    setWeight(item, k_normalWeight);
    const QString stem = AlarmServer::stemOf(item->text());
    // The stem comes from the server's file: it names files and addresses
    // only when it is a plain name.
    if (!AlarmServer::isPlainName(stem)) {
        qWarning().noquote() << "alarm record: skipped an entry whose picture name is not plain:" << stem;
        return;
    }
    m_currentAlarm = stem;
    m_imageMode = true;
    // No picture is enlarged until one is chosen, and the previous entry's images are dropped so
    // they cannot show under the new stem.
    m_currentImage = -1;
    m_images.fill(QImage());
    for (int i = 0; i < AlarmServer::k_pictures; ++i)
        m_labels[i]->clear();
    m_big->clear();
    m_pages->setCurrentIndex(1);
    // Ten requests go out, one per picture number; got_image() places each reply by the number in
    // its address, in whatever order the replies finish.
    for (int n = 0; n < AlarmServer::k_pictures; ++n) {
        QNetworkReply *reply = m_net->get(QNetworkRequest(AlarmServer::pictureUrl(m_host, m_cameraId, stem, n)));
        BoundedDownload::bound(reply, AlarmServer::k_maxPictureBytes);
    }
}

void AlterDialog::got_image(QNetworkReply *reply)
{
    // Replies without "jpg" in the path, such as the log's, belong to got_alarm(); a failed
    // download leaves its thumbnail empty.
    if (!reply->url().path().contains(QLatin1String("jpg")) || reply->error() != QNetworkReply::NoError)
        return;
    QString stem;
    const int number = AlarmServer::pictureNumber(reply->url(), &stem);
    // A picture of an entry opened before this one is not shown.
    if (number < 0 || stem != m_currentAlarm)
        return;
    QString why;
    const QImage image = NetworkPicture::decode(reply->read(AlarmServer::k_maxPictureBytes), nullptr, &why);
    QLabel *label = m_labels[number];
    // A refused picture clears its slot so an earlier image under the same number cannot be
    // enlarged, and the thumbnail shows the unavailable text.
    if (image.isNull()) {
        qWarning().noquote() << "alarm record: picture" << number << "of" << stem << "refused:" << why;
        m_images[number] = QImage();
        label->setText(NetworkPicture::unavailableText());
        if (number == m_currentImage)
            showEnlarged();
        return;
    }
    m_images[number] = image;
    // The thumbnail is scaled to the fixed 64 by 36 label, keeping its aspect; the full image
    // stays in m_images for enlarging and saving.
    label->setPixmap(QPixmap::fromImage(image.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    if (number == m_currentImage)
        showEnlarged();
}

bool AlterDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Presses count only while the picture page is shown; on the list page they pass on to
    // QDialog.
    if (event->type() == QEvent::MouseButtonPress && m_imageMode) {
        for (int i = 0; i < 12; ++i) {
            if (watched != m_labels[i])
                continue;
            // The arrows wrap round: previous goes from 0, or from no choice (-1), to 9, and next
            // goes from 9 to 0 and from -1 to 0.
            if (i < AlarmServer::k_pictures)
                chooseImage(i);
            else if (i == 10)
                chooseImage(m_currentImage <= 0 ? AlarmServer::k_pictures - 1 : m_currentImage - 1);
            else
                chooseImage(m_currentImage >= AlarmServer::k_pictures - 1 ? 0 : m_currentImage + 1);
            // The press is consumed so the label does nothing more with it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AlterDialog::chooseImage(int number)
{
    m_currentImage = number;
    showEnlarged();
}

void AlterDialog::showEnlarged()
{
    // A missing or refused picture empties the enlarged view rather than leaving the previous one
    // in it.
    if (m_currentImage < 0 || m_images.at(m_currentImage).isNull()) {
        m_big->clear();
        return;
    }
    // Centred by the label's alignment, the arrows beside it.
    m_big->setPixmap(QPixmap::fromImage(
        m_images.at(m_currentImage).scaled(m_big->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void AlterDialog::on_pushButton_3_clicked()
{
    const QString title = tr("Save Image");
    if (m_currentImage < 0 || m_images.at(m_currentImage).isNull()) {
        m_msg->showMessage(title, tr("Please choose a picture to save first."));
        return;
    }
    const QString dir = saveDir();
    // For stem "front" and picture 3 this is <save dir>front_3.jpg, so saving the same picture
    // again names the same file.
    const QString path = dir + QStringLiteral("%1_%2.jpg").arg(m_currentAlarm).arg(m_currentImage);
    QString error;
    if (!AppPaths::makePrivatePath(dir)) {
        error = tr("The folder cannot be made.");
    } else {
        // An empty text from saveJpeg() is taken as success, any other text as the reason it
        // failed.
        error = PictureFile::saveJpeg(m_images.at(m_currentImage), path);
    }
    if (!error.isEmpty()) {
        m_msg->showMessage(title, tr("Can not save the image at:\n  %1\n%2").arg(QDir::toNativeSeparators(path), error),
                           true, true);
        return;
    }
    // m_lastSaved changes only after a save without error.
    m_lastSaved = path;
    m_msg->showMessage(title, tr("Image is saved at:\n  %1 ").arg(QDir::toNativeSeparators(path)), true);
}

void AlterDialog::on_pushButton_2_clicked()
{
    // Leaving image mode stops eventFilter() from acting on the labels and resizeEvent() from
    // rescaling the picture.
    m_imageMode = false;
    m_pages->setCurrentIndex(0);
}

void AlterDialog::on_Back_clicked()
{
    close();
}

void AlterDialog::resize_Event(int width, int height)
{
    resize(width, height - 36);
}

void AlterDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The enlarged picture is scaled again to the label's new size.
    if (m_imageMode)
        showEnlarged();
}
