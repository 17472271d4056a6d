// The alarm record: the log format read from bytes, and the dialog against
// the service's picture server, with the camera simulator writing the log
// and the pictures on each alarm it raises (SIGUSR1).
#include "AlarmServer.h"
#include "AlterDialog.h"
#include "PresenceLog.h"
#include "CamSimProcess.h"
#include "MessageDialog.h"
#include "PictureBombs.h"
#include "ServiceStack.h"

#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QNetworkReply>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {

// Every wait on the simulator, the picture server or the dialog gives up after 30 seconds.
constexpr int k_waitMs = 30000;
// Each account that newCamera adds, and its simulator, sign in with this password.
const QString k_password = QStringLiteral("cam-pass-1");

// Pads text to exactly one record: an optional NUL, then 'x' filler, then a cut at k_recordBytes.
// For example, "a_1/one" is 7 bytes, plus the NUL makes 8, and k_recordBytes - 8 'x' follow. When
// terminate is false the entry has to end some other way, such as at a line end. A text longer
// than a record is cut by left(), and its NUL goes with it.
QByteArray record(const QByteArray &text, bool terminate = true)
{
    QByteArray r = text;
    if (terminate)
        r.append('\0');
    r.append(QByteArray(AlarmServer::k_recordBytes - r.size(), 'x'));
    return r.left(AlarmServer::k_recordBytes);
}

// A log is the 4-byte "HEAD" followed by the records in the order given. This matches the 4 +
// count * k_recordBytes size that alarm() waits for.
QByteArray logOf(const QList<QByteArray> &records)
{
    QByteArray log("HEAD");
    for (const QByteArray &r : records)
        log += r;
    return log;
}

// The file size limit of this process for one scope: writes beyond it fail
// with EFBIG as on a full disk (SIGXFSZ ignored).
class FileSizeLimit
{
public:
    // SIGXFSZ is ignored first, so that going past the limit makes write() fail instead of ending
    // the process. Only the soft limit is lowered; the hard limit stays as it was.
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Puts back the limit saved on entry. Raising the soft limit again is allowed because it never
    // goes above the unchanged hard limit.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
    rlimit m_saved{};
};

} // namespace

// One service stack serves every test. Each test gets a fresh data folder, parent widget and
// message dialog in init(), and cleanup() tears them down again.
class TestAlterDialog : public QObject
{
    Q_OBJECT

private:
    // Started once in initTestCase. Its values give the served picture folder, the picture host
    // and the domain that dialogs address.
    ServiceStack m_stack{ServiceStack::withService()};
    // Holds at most one simulator: newCamera replaces it and cleanup stops it.
    std::unique_ptr<CamSimProcess> m_cam;
    // ORVANE_DATA_DIR points here, so the stored logs, presence logs and saved pictures of one
    // test start empty and go away with it.
    std::unique_ptr<QTemporaryDir> m_data;
    // Owns the message dialog and every dialog that open() makes, so resetting it deletes any that
    // a test left behind.
    std::unique_ptr<QWidget> m_parent;
    MessageDialog *m_msg = nullptr;
    // Makes each camera account unique within the run: the first is 400001, the next 400002.
    int m_accounts = 0;

    // The root of what the picture server serves. Under camera_image/<id> it holds that camera's
    // alarm.log and its pictures.
    QString www() const { return m_stack.value(QStringLiteral("ORVANE_PICTURE_DIR")); }
    QString cameraDir(const QString &id) const { return www() + QStringLiteral("/camera_image/") + id; }

    // A camera whose simulator runs; returns its id.
    QString newCamera()
    {
        // The counter is incremented before use, so no id is ever reused. An empty return tells
        // the caller that setup failed.
        const QString user = QString::number(400000 + ++m_accounts);
        if (!m_stack.addUser(user, k_password))
            return {};
        m_cam = std::make_unique<CamSimProcess>();
        // Waiting until the simulator is online ensures it exists and is connected before any
        // SIGUSR1 is sent to it.
        if (!m_cam->start(m_stack, user, k_password) || !m_cam->waitOnline(k_waitMs))
            return {};
        return user;
    }
    // Raises an alarm in the simulator and waits until its log has `count` records.
    bool alarm(const QString &id, int count)
    {
        ::kill(pid_t(m_cam->pid()), SIGUSR1);
        const QString log = cameraDir(id) + QStringLiteral("/alarm.log");
        // Waits for the exact size: the head plus count records. With 256-byte records and count
        // 2, that is 4 + 512 = 516 bytes.
        if (QTest::qWaitFor([&] { return QFileInfo(log).size() == 4 + count * AlarmServer::k_recordBytes; }, k_waitMs))
            return true;
        // On timeout the simulator's output is printed, so a failure shows what the camera did.
        qWarning().noquote() << m_cam->output();
        return false;
    }
    // Writes log bytes straight into the served folder, so the dialog downloads exactly the bytes
    // the test chose, with no simulator running.
    void serveLog(const QString &id, const QByteArray &log)
    {
        QVERIFY(QDir().mkpath(cameraDir(id)));
        QFile f(cameraDir(id) + QStringLiteral("/alarm.log"));
        // Comparing the bytes written with the size catches a short write as well as a failed
        // open.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(log) == log.size());
    }

    AlterDialog *open(const QString &id)
    {
        // The dialog addresses the camera as id@domain and is a child of m_parent. Tests delete it
        // themselves so the next open() starts with nothing left from before.
        auto *dialog = new AlterDialog(m_parent.get(), id + QStringLiteral("@") + m_stack.domain(), QString(), m_msg);
        dialog->show();
        return dialog;
    }
    static QListWidget *list(AlterDialog *d) { return d->findChild<QListWidget *>(QStringLiteral("listWidget")); }
    // The listed entries, each with "*" in front when bold.
    static QStringList shown(AlterDialog *d)
    {
        QStringList out;
        QListWidget *l = list(d);
        for (int i = 0; i < l->count(); ++i)
            out << (l->item(i)->font().weight() > QFont::Normal ? QStringLiteral("*") : QString()) + l->item(i)->text();
        return out;
    }
    // Clicks the label named label_<n>. The tests use 0 to 9 as thumbnails, 10 as previous and 11
    // as next.
    static void press(AlterDialog *d, int label)
    {
        auto *l = d->findChild<QLabel *>(QStringLiteral("label_%1").arg(label));
        QVERIFY(l);
        QTest::mouseClick(l, Qt::LeftButton);
    }
    // Emits itemDoubleClicked directly, which is the signal the dialog reacts to, instead of
    // simulating two clicks.
    static void openEntry(AlterDialog *d, int row)
    {
        QListWidget *l = list(d);
        QVERIFY(row < l->count());
        emit l->itemDoubleClicked(l->item(row));
    }
    // True when no image in images() is null. This is also true when images() is empty.
    static bool allPictures(AlterDialog *d)
    {
        for (const QImage &image : d->images())
            if (image.isNull())
                return false;
        return true;
    }
    // Reads the message dialog's text browser, which is where the dialog under test reports the
    // outcome of saving.
    QString messageText() const { return m_msg->findChild<QTextBrowser *>()->toPlainText(); }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(CamSimProcess::program()), "orvane-camsim is not built");
        // QSignalSpy can only record the QNetworkReply* argument of
        // QNetworkAccessManager::finished once that type is registered.
        qRegisterMetaType<QNetworkReply *>();
        QVERIFY2(m_stack.start(), qPrintable(m_stack.errorString()));
        // Puts the stack's settings into this process's environment, where the code under test
        // reads them.
        m_stack.exportToEnvironment();
    }

    void init()
    {
        m_data = std::make_unique<QTemporaryDir>();
        // Must be set before a dialog is created, so every path the dialog derives lands in this
        // test's temporary folder.
        qputenv("ORVANE_DATA_DIR", m_data->path().toUtf8());
        // Set again for every test, because failedDownloadKeepsUnreadMarks points it at an
        // unreachable port for part of its run.
        qputenv("ORVANE_PICTURE_HOST", m_stack.value(QStringLiteral("ORVANE_PICTURE_HOST")).toUtf8());
        m_parent = std::make_unique<QWidget>();
        m_parent->resize(722, 517);
        m_parent->show();
        m_msg = new MessageDialog(m_parent.get());
    }

    void cleanup()
    {
        // The order matters: dialogs go first, then the simulator, then the folder that both of
        // them may still write into.
        m_parent.reset();
        m_cam.reset();
        m_data.reset();
    }

    void logEntries_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QStringList>("entries");
        // A log holding only its head, and a file with no bytes at all, both yield no entries.
        QTest::newRow("head only") << QByteArray("HEAD") << QStringList();
        QTest::newRow("empty file") << QByteArray() << QStringList();
        QTest::newRow("two records") << logOf({record("a_1/one"), record("b_2/two")})
                                     << QStringList{"a_1/one", "b_2/two"};
        // The empty text gives a record that starts with NUL, and "z" is a single byte. Both are
        // dropped, so only "c/3" is kept.
        QTest::newRow("NUL first, one byte: skipped") << logOf({record(""), record("z"), record("c/3")})
                                                      << QStringList{"c/3"};
        // With no NUL the entry ends at '\n'. The next entry is still read one whole record after
        // the start of this one, not after the newline.
        QTest::newRow("no NUL: ends at the line end, next record 256 bytes on")
            << logOf({record("line/one\nrest", false), record("next/two")}) << QStringList{"line/one", "next/two"};
        // A record with neither NUL nor newline is taken whole, all 256 bytes of it.
        QTest::newRow("no end at all") << logOf({QByteArray(256, 'q'), record("n/2")})
                                       << QStringList{QString(256, 'q'), "n/2"};
        // A repeated entry is listed once, at its first position. The order of the file is kept,
        // oldest first.
        QTest::newRow("equal entries once") << logOf({record("d/4"), record("d/4"), record("e/5")})
                                            << QStringList{"d/4", "e/5"};
        // A last record shorter than k_recordBytes is still read.
        QTest::newRow("short last record") << QByteArray("HEADlast/one") << QStringList{"last/one"};
    }
    void logEntries()
    {
        QFETCH(QByteArray, log);
        QFETCH(QStringList, entries);
        QCOMPARE(AlarmServer::entries(log), entries);
    }

    void plainNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        // Letters, digits, dots, dashes and underscores pass. Separators, "..", query or fragment
        // marks, percent escapes, spaces and the empty name all fail.
        QTest::newRow("stem") << "20261213_043512_123" << true;
        QTest::newRow("dots and dashes") << "a.b-c_d" << true;
        QTest::newRow("parent") << "../x" << false;
        QTest::newRow("dot dot") << ".." << false;
        // ".." is refused even when it sits between other characters and no separator follows.
        QTest::newRow("dot dot inside") << "a..b" << false;
        QTest::newRow("query") << "a?b" << false;
        QTest::newRow("fragment") << "a#b" << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("percent") << "a%2fb" << false;
        QTest::newRow("space") << "a b" << false;
        QTest::newRow("empty") << "" << false;
    }
    void plainNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(AlarmServer::isPlainName(name), plain);
    }

    void addressesEncodeTheirParts()
    {
        QCOMPARE(AlarmServer::logUrl(QStringLiteral("127.0.0.1:8080"), QStringLiteral("123456")).toString(),
                 QStringLiteral("http://127.0.0.1:8080/camera_image/123456/alarm.log"));
        // A picture address ends in <stem>_<n>.jpg. The "?" and "#" of the stem are
        // percent-encoded into the path, so they can start neither a query nor a fragment.
        const QUrl hostile = AlarmServer::pictureUrl(QStringLiteral("pic"), QStringLiteral("1"), QStringLiteral("a?b#c"), 3);
        QVERIFY(hostile.query().isEmpty() && hostile.fragment().isEmpty());
        QCOMPARE(hostile.toString(QUrl::FullyEncoded), QStringLiteral("http://pic/camera_image/1/a%3Fb%23c_3.jpg"));
        QString stem;
        // pictureNumber reverses pictureUrl. The stem "s_t" has an underscore of its own, yet 7
        // and "s_t" come back, so the split is made at the last underscore.
        QCOMPARE(AlarmServer::pictureNumber(AlarmServer::pictureUrl(QStringLiteral("pic"), QStringLiteral("1"),
                                                                    QStringLiteral("s_t"), 7), &stem), 7);
        QCOMPARE(stem, QStringLiteral("s_t"));
    }

    // The camera's alarms end to end: the record lists them, new ones in
    // bold until the record has been seen, with the ten pictures of each.
    void alarmsOfTheSimulatedCamera()
    {
        const QString id = newCamera();
        QVERIFY(!id.isEmpty());
        QVERIFY(alarm(id, 1));
        // Every picture suffix from _0 to _(k_pictures-1) must appear exactly once for the single
        // alarm.
        for (int n = 0; n < AlarmServer::k_pictures; ++n) {
            QDir dir(cameraDir(id));
            QCOMPARE(dir.entryList({QStringLiteral("*_%1.jpg").arg(n)}).size(), 1);
        }

        // First visit: everything counts as seen.
        AlterDialog *d = open(id);
        // The log is downloaded asynchronously, so the list fills only after open() has returned.
        QTRY_COMPARE_WITH_TIMEOUT(list(d)->count(), 1, k_waitMs);
        const QStringList first = shown(d);
        QVERIFY2(!first.at(0).startsWith(QLatin1Char('*')), qPrintable(first.join(QLatin1Char('|'))));
        // The entry's text ends with the name of the sensor that the simulator reports for its
        // alarm.
        QVERIFY(first.at(0).endsWith(QLatin1String(" SensorIR1")));
        delete d;

        // The second alarm comes after a visit has stored the log. Only the record the stored copy
        // lacks is expected in bold.
        QVERIFY(alarm(id, 2));
        d = open(id);
        QTRY_COMPARE_WITH_TIMEOUT(list(d)->count(), 2, k_waitMs);
        QStringList second = shown(d);
        QVERIFY2(second.at(0).startsWith(QLatin1Char('*')), qPrintable(second.join(QLatin1Char('|'))));
        // The older entry keeps its text and stays unmarked below the new one, because the newest
        // entry comes first.
        QCOMPARE(second.at(1), first.at(0));

        // The newest entry is first; its ten pictures arrive as thumbnails.
        openEntry(d, 0);
        QVERIFY(d->imageMode());
        // The current alarm is the stem of the chosen entry's text, taken after the "*" unread
        // mark is stripped.
        QCOMPARE(d->currentAlarm(), AlarmServer::stemOf(second.at(0).mid(1)));
        QTRY_VERIFY_WITH_TIMEOUT(allPictures(d), k_waitMs);
        // label_9 is the last thumbnail. It only gets a pixmap once its picture has arrived.
        QVERIFY(!d->findChild<QLabel *>(QStringLiteral("label_9"))->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(d->images().at(0).size(), QSize(640, 360));
        // Opening an entry clears its bold at once, without waiting for another visit.
        QVERIFY(list(d)->item(0)->font().weight() == QFont::Normal);
        // Every reply is gone once handled.
        QTRY_VERIFY_WITH_TIMEOUT(d->findChildren<QNetworkReply *>().isEmpty(), k_waitMs);

        // Previous from the first picture wraps to the last, and next back.
        press(d, 0);
        // Clicking the first thumbnail makes picture 0 the current one.
        QCOMPARE(d->currentImage(), 0);
        // label_10 steps back from picture 0 and wraps around to picture 9.
        press(d, 10);
        QCOMPARE(d->currentImage(), 9);
        // label_11 steps forward from picture 9 and wraps around to picture 0.
        press(d, 11);
        QCOMPARE(d->currentImage(), 0);
        press(d, 4);
        // Choosing a thumbnail also fills the enlarged view.
        QVERIFY(!d->findChild<QLabel *>(QStringLiteral("label_big"))->pixmap(Qt::ReturnByValue).isNull());

        // pushButton_3 saves the current picture.
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("pushButton_3")), Qt::LeftButton);
        // The saved file is named <alarm>_<picture>.jpg. saveDir() is joined to it directly, so it
        // must end with a separator.
        const QString saved = d->saveDir() + QStringLiteral("%1_4.jpg").arg(d->currentAlarm());
        QVERIFY(saved.startsWith(m_data->path()));
        QCOMPARE(d->lastSaved(), saved);
        // Reading the file back as a 640x360 JPEG shows that the full picture was saved, not its
        // thumbnail.
        QImageReader reader(saved);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), QSize(640, 360));
        QVERIFY(messageText().startsWith(QStringLiteral("Image is saved at:")));

        // pushButton_2 leaves the pictures and goes back to the list. Back then hides the dialog
        // without deleting it.
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("pushButton_2")), Qt::LeftButton);
        QVERIFY(!d->imageMode());
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("Back")), Qt::LeftButton);
        QVERIFY(!d->isVisible());
        delete d;

        // Seen now: no longer bold.
        d = open(id);
        QTRY_COMPARE_WITH_TIMEOUT(list(d)->count(), 2, k_waitMs);
        QCOMPARE(shown(d), (QStringList{second.at(0).mid(1), second.at(1)}));
        delete d;
    }

    // The viewer's own record of the camera's comings and goings sorts in
    // among the alarms, shows before the log arrives, and opens no
    // pictures; the file keeps the newest entries and skips what is not one.
    void presenceRowsAmongAlarms()
    {
        const QString id = QStringLiteral("500002");
        // The times are in UTC. The went-offline row at 10:00 and the came-online row at 10:01
        // enclose the alarm at 10:00:30.
        const QDateTime t0(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
        serveLog(id, logOf({record("20261201_100030_000/2026-12-01 10:00:30 SensorD1")}));
        QVERIFY(PresenceLog::record(id, false, t0));
        QVERIFY(PresenceLog::record(id, true, t0.addSecs(60)));
        // An id that contains "../" is refused, so no file is written outside the presence folder.
        QVERIFY(!PresenceLog::record(QStringLiteral("../500002"), false, t0));
        AlterDialog *d = open(id);
        // The two presence rows are listed at once from the local file, before the log download
        // finishes and adds the third row.
        QCOMPARE(list(d)->count(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(list(d)->count(), 3, k_waitMs);
        const QStringList rows = shown(d);
        // section(' ', 2) skips the date and the time and leaves the row's text. The rows come
        // newest first: online, then the alarm, then offline.
        QCOMPARE(rows.at(0).section(QLatin1Char(' '), 2), QStringLiteral("Camera came online"));
        QVERIFY2(rows.at(1).endsWith(QLatin1String(" SensorD1")), qPrintable(rows.join(QLatin1Char('|'))));
        QCOMPARE(rows.at(2).section(QLatin1Char(' '), 2), QStringLiteral("Camera went offline"));
        // A presence row has no pictures, so opening it leaves the list in place. Opening the
        // alarm row switches to pictures.
        openEntry(d, 0);
        QVERIFY(!d->imageMode());
        openEntry(d, 1);
        QVERIFY(d->imageMode());
        delete d;

        QFile file(PresenceLog::path(id));
        QVERIFY(file.open(QIODevice::Append));
        // An appended line shaped like an entry, and an empty line, test which lines the presence
        // file reads back.
        file.write("20261201_100200_000/2026-12-01 10:02:00 rm -rf\n\n");
        file.close();
        // Adds k_maxEntries more rows, alternating offline and online, one second apart from
        // 10:02:00.
        for (int i = 0; i < PresenceLog::k_maxEntries; ++i)
            QVERIFY(PresenceLog::record(id, i % 2, t0.addSecs(120 + i)));
        const QStringList kept = PresenceLog::entries(id);
        QCOMPARE(kept.size(), PresenceLog::k_maxEntries);
        // Only the newest k_maxEntries rows are kept. The oldest of them starts at 10:02:00, the
        // time of the first row added in the loop.
        QVERIFY(kept.first().startsWith(QLatin1String("20261201_100200_000/")));
        QVERIFY(PresenceLog::isOnline(kept.last()));
        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        // The presence file may not be read or written by group or others.
        QCOMPARE(QFile::permissions(PresenceLog::path(id)) & others, QFile::Permissions());
    }

    // A visit whose download fails must not make the old log the seen one:
    // the next visit still shows the new alarm in bold.
    void failedDownloadKeepsUnreadMarks()
    {
        const QString id = QStringLiteral("500001");
        // The first visit both lists the log and stores it as the seen one.
        serveLog(id, logOf({record("a_1/old")}));
        AlterDialog *d = open(id);
        QTRY_COMPARE_WITH_TIMEOUT(list(d)->count(), 1, k_waitMs);
        delete d;
        serveLog(id, logOf({record("a_1/old"), record("b_2/new")}));
        d = open(id);
        QTRY_COMPARE_WITH_TIMEOUT(list(d)->count(), 2, k_waitMs);
        QCOMPARE(shown(d), (QStringList{"*b_2/new", "a_1/old"}));
        delete d;
        // The seen copy is stored in the data folder under the name <id>_alarm.log.
        QVERIFY(QFile::exists(m_data->path() + QStringLiteral("/500001_alarm.log")));

        // A newer alarm, and a visit while the server cannot be reached.
        serveLog(id, logOf({record("a_1/old"), record("b_2/new"), record("c_3/newer")}));
        // The picture host now points at port 1 on the local host, so the log download fails.
        qputenv("ORVANE_PICTURE_HOST", "127.0.0.1:1");
        d = open(id);
        QSignalSpy finished(d->findChild<QNetworkAccessManager *>(), &QNetworkAccessManager::finished);
        // Exactly one reply finishes (the failed one), and it lists nothing.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, k_waitMs);
        QCOMPARE(list(d)->count(), 0);
        delete d;
        qputenv("ORVANE_PICTURE_HOST", m_stack.value(QStringLiteral("ORVANE_PICTURE_HOST")).toUtf8());
        d = open(id);
        QTRY_COMPARE_WITH_TIMEOUT(list(d)->count(), 3, k_waitMs);
        // b_2 is no longer bold because the second visit stored it as seen. c_3 is still bold
        // because the failed visit did not replace that stored copy.
        QCOMPARE(shown(d), (QStringList{"*c_3/newer", "b_2/new", "a_1/old"}));
        delete d;
    }

    void hostileStemsAreSkipped_data()
    {
        QTest::addColumn<QByteArray>("entry");
        // Each stem fails isPlainName: a parent folder, a query mark and a percent-encoded slash.
        QTest::newRow("parent folder") << QByteArray("../x/alarm");
        QTest::newRow("query") << QByteArray("a?b/alarm");
        QTest::newRow("encoded slash") << QByteArray("a%2Fb/alarm");
    }
    void hostileStemsAreSkipped()
    {
        QFETCH(QByteArray, entry);
        const QString id = QStringLiteral("500002");
        serveLog(id, logOf({record(entry)}));
        AlterDialog *d = open(id);
        // The entry is still listed; only opening it is refused.
        QTRY_COMPARE_WITH_TIMEOUT(list(d)->count(), 1, k_waitMs);
        // Waiting until the log reply is gone first means that any reply found afterwards can only
        // be a picture request.
        QTRY_VERIFY_WITH_TIMEOUT(d->findChildren<QNetworkReply *>().isEmpty(), k_waitMs);
        openEntry(d, 0);
        QVERIFY(!d->imageMode());
        // The stem is refused before it becomes the current alarm, so currentAlarm() stays empty.
        QVERIFY(d->currentAlarm().isEmpty());
        // Requests would have been made at once, each a child of the manager.
        QVERIFY(d->findChildren<QNetworkReply *>().isEmpty());
        delete d;
    }

    // A log larger than any camera writes is not taken.
    void oversizedLogIsRefused()
    {
        const QString id = QStringLiteral("500004");
        QList<QByteArray> records;
        // A record is added for each n while head + n records fit within k_maxLogBytes. So the log
        // ends up more than the limit by at most one record. For example, if the limit were head +
        // 2 records, records 0, 1 and 2 are added, giving head + 3 records.
        for (qint64 n = 0; AlarmServer::k_headBytes + n * AlarmServer::k_recordBytes <= AlarmServer::k_maxLogBytes; ++n)
            records << record(QByteArray("s_") + QByteArray::number(n) + "/x");
        serveLog(id, logOf(records));
        AlterDialog *d = open(id);
        QSignalSpy finished(d->findChild<QNetworkAccessManager *>(), &QNetworkAccessManager::finished);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, k_waitMs);
        QCOMPARE(list(d)->count(), 0);
        // A refused log is not stored either, so the seen copy stays as it was.
        QVERIFY(!QFile::exists(d->newLogPath()));
        delete d;
    }

    // Pictures whose stem contains "log" are pictures, not the log.
    void stemNamedLikeTheLog()
    {
        const QString id = QStringLiteral("500003");
        // Both stems contain "log", and only catalog_1 gets pictures.
        serveLog(id, logOf({record("catalog_1/alarm"), record("blog-2/alarm")}));
        QImage picture(64, 36, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        for (int n = 0; n < AlarmServer::k_pictures; ++n)
            QVERIFY(picture.save(cameraDir(id) + QStringLiteral("/catalog_1_%1.jpg").arg(n), "JPG"));
        AlterDialog *d = open(id);
        QTRY_COMPARE_WITH_TIMEOUT(list(d)->count(), 2, k_waitMs);
        // Fetching the pictures of catalog_1 must not emit got_new_log, which would happen if
        // their replies were taken for the log.
        QSignalSpy newLog(d, &AlterDialog::got_new_log);
        openEntry(d, 0);
        QCOMPARE(d->currentAlarm(), QStringLiteral("catalog_1"));
        QTRY_VERIFY_WITH_TIMEOUT(allPictures(d), k_waitMs);
        QCOMPARE(newLog.count(), 0);
        QFile stored(d->newLogPath());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // The stored log still holds both entries, so no picture reply has overwritten it.
        QCOMPARE(AlarmServer::entries(stored.readAll()), (QStringList{"catalog_1/alarm", "blog-2/alarm"}));
        QCOMPARE(list(d)->count(), 2);
        delete d;
    }

    // Saving reports what happened: nothing chosen, a folder that cannot
    // be made, a disk that fills up.
    void saveFailuresAreReported()
    {
        const QString id = newCamera();
        QVERIFY(!id.isEmpty());
        QVERIFY(alarm(id, 1));
        AlterDialog *d = open(id);
        QTRY_COMPARE_WITH_TIMEOUT(list(d)->count(), 1, k_waitMs);
        openEntry(d, 0);
        QTRY_VERIFY_WITH_TIMEOUT(allPictures(d), k_waitMs);
        auto *save = d->findChild<QPushButton *>(QStringLiteral("pushButton_3"));

        QTest::mouseClick(save, Qt::LeftButton);
        // Saving before any picture has been chosen only puts up a request to choose one.
        QCOMPARE(messageText(), QStringLiteral("Please choose a picture to save first."));

        press(d, 2);
        {
            // A 100-byte file size limit makes the save fail part way through. The scope ends
            // right after the click, so later saves are not affected.
            FileSizeLimit full(100);
            QTest::mouseClick(save, Qt::LeftButton);
        }
        QVERIFY2(messageText().startsWith(QStringLiteral("Can not save the image at:")), qPrintable(messageText()));
        QVERIFY(d->lastSaved().isEmpty());
        // A failed save leaves no file behind and no path in lastSaved().
        QVERIFY(!QFile::exists(d->saveDir() + QStringLiteral("%1_2.jpg").arg(d->currentAlarm())));

        // A file where the folder must go: the folder cannot be made.
        QVERIFY(QDir(m_data->path() + QStringLiteral("/alarm_image")).removeRecursively());
        QFile blocker(m_data->path() + QStringLiteral("/alarm_image"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY2(messageText().startsWith(QStringLiteral("Can not save the image at:")), qPrintable(messageText()));
        QVERIFY(d->lastSaved().isEmpty());
        // Once the blocking file is gone, the same save makes the folder and succeeds.
        QVERIFY(blocker.remove());

        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(messageText().startsWith(QStringLiteral("Image is saved at:")));
        QVERIFY(QFile::exists(d->lastSaved()));
        delete d;
    }

    // A picture of a kilobyte that claims 30000 x 30000 pixels is not
    // decoded: its thumbnail says so, and the other nine show.
    void pictureBombShowsUnavailable()
    {
        const QString id = QStringLiteral("500005");
        serveLog(id, logOf({record("bomb_1/alarm")}));
        const QByteArray bomb = PictureBombs::jpegBomb();
        QVERIFY(!bomb.isEmpty() && bomb.size() < 4096);
        QImage picture(64, 36, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        // Pictures 1 to 9 are ordinary small JPEGs; only picture 0 is the bomb.
        for (int n = 1; n < AlarmServer::k_pictures; ++n)
            QVERIFY(picture.save(cameraDir(id) + QStringLiteral("/bomb_1_%1.jpg").arg(n), "JPG"));
        QFile bombFile(cameraDir(id) + QStringLiteral("/bomb_1_0.jpg"));
        QVERIFY(bombFile.open(QIODevice::WriteOnly) && bombFile.write(bomb) == bomb.size());
        bombFile.close();

        AlterDialog *d = open(id);
        QTRY_COMPARE_WITH_TIMEOUT(list(d)->count(), 1, k_waitMs);
        // Uses the default QTRY timeout to wait for the log reply before opening, so the replies
        // counted later are picture replies.
        QTRY_VERIFY(d->findChildren<QNetworkReply *>().isEmpty());
        openEntry(d, 0);
        auto *first = d->findChild<QLabel *>(QStringLiteral("label_0"));
        // The undecoded picture's thumbnail shows this text instead of a pixmap.
        QTRY_COMPARE_WITH_TIMEOUT(first->text(), QStringLiteral("picture unavailable"), k_waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(d->findChildren<QNetworkReply *>().isEmpty(), k_waitMs);
        QVERIFY(d->images().at(0).isNull());
        for (int n = 1; n < AlarmServer::k_pictures; ++n)
            QCOMPARE(d->images().at(n).size(), QSize(64, 36));
        // Chosen, it shows nothing enlarged and cannot be saved.
        press(d, 0);
        // The enlarged view stays empty when the chosen picture is null.
        QVERIFY(d->findChild<QLabel *>(QStringLiteral("label_big"))->pixmap(Qt::ReturnByValue).isNull());
        delete d;
    }

    // Saved alarm pictures are the user's alone: the folders the viewer
    // makes for them 0700, the files 0600.
    void savedPicturesArePrivate()
    {
        const QString id = QStringLiteral("500006");
        serveLog(id, logOf({record("priv_1/alarm")}));
        QImage picture(64, 36, QImage::Format_RGB32);
        picture.fill(Qt::darkRed);
        for (int n = 0; n < AlarmServer::k_pictures; ++n)
            QVERIFY(picture.save(cameraDir(id) + QStringLiteral("/priv_1_%1.jpg").arg(n), "JPG"));
        AlterDialog *d = open(id);
        QTRY_COMPARE_WITH_TIMEOUT(list(d)->count(), 1, k_waitMs);
        openEntry(d, 0);
        QTRY_VERIFY_WITH_TIMEOUT(allPictures(d), k_waitMs);
        press(d, 3);
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("pushButton_3")), Qt::LeftButton);
        QVERIFY2(QFile::exists(d->lastSaved()), qPrintable(messageText()));
        const auto owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        const auto all = owner | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
        // Of the nine permission bits, the saved file has owner read and write only, that is 0600.
        QCOMPARE(QFile::permissions(d->lastSaved()) & all, QFile::ReadOwner | QFile::WriteOwner);
        // Both the alarm_image folder and the save folder have owner read, write and execute only,
        // that is 0700.
        QCOMPARE(QFile::permissions(m_data->path() + QStringLiteral("/alarm_image")) & all, owner);
        QCOMPARE(QFile::permissions(d->saveDir()) & all, owner);
        delete d;
    }
};

// QTEST_MAIN creates the QApplication that the widgets need.
QTEST_MAIN(TestAlterDialog)
#include "tst_alterdialog.moc"
