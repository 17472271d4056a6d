// The wall of cameras end to end: a household account whose cameras are
// its contacts signs in through the login dialog, opens the wall with the
// keyboard and watches several simulated cameras at once, each streaming
// its own labelled test picture through a stream helper of its own. What
// reached each camera is read back from its simulator's command log; what
// moved is read off the window's screen.
#include "BackgroundFrame.h"
#include "CamSimProcess.h"
#include "CameraView.h"
#include "CameraWall.h"
#include "LoginDialog.h"
#include "LoginDriver.h"
#include "Main_Window.h"
#include "NotificationService.h"
#include "ServiceStack.h"
#include "ViewerTestSetup.h"
#include "WallCamerasDialog.h"
#include "WindowDriver.h"
#include "accountsCache.h"
#include "vShowImage.h"
#include "AlterDialog.h"
#include "CameraTile.h"

#include "CJingleView.h"
#include "OxaClient.h"
#include "StreamChannel.h"

#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <map>
#include <memory>

namespace {

const QString k_password = QStringLiteral("cam-pass-1");
constexpr int k_waitMs = 20000;

// Every one of the tiles shows a new picture on screen within the wait;
// the failure names those that did not.
#define VERIFY_ALL_MOVE(tiles)                                                                    \
    do {                                                                                          \
        const QStringList still = stillOnes(tiles);                                               \
        QVERIFY2(still.isEmpty(), qPrintable(QStringLiteral("no new picture: ") + still.join(", "))); \
    } while (false)

bool processRunning(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

} // namespace

class TestCameraWall : public QObject
{
    Q_OBJECT

private:
    ServiceStack m_stack{ServiceStack::withService()};
    std::unique_ptr<BackgroundFrame> m_frame;
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<NotificationService> m_notifications;
    std::map<QString, std::unique_ptr<CamSimProcess>> m_cams;   // by serial
    QString m_household;
    int m_accounts = 0;
    // Every state each wall camera went through, as it happened.
    std::map<QString, QList<CameraView::State>> m_states;

    Main_Window *window() const { return m_frame->mainWindow(); }
    CameraWall *wall() const { return window()->wall(); }
    QString jidOf(const QString &user) const { return user + QLatin1Char('@') + m_stack.domain(); }

    QString newSerial() { return QString::number(310000 + ++m_accounts); }

    // A simulated camera of its own account, bound to the household.
    bool startCamera(const QString &serial)
    {
        auto cam = std::make_unique<CamSimProcess>();
        if (!m_stack.addUser(serial, k_password)
            || !cam->writeState(QJsonObject{{QStringLiteral("owners"), QJsonArray{jidOf(m_household)}}})
            || !cam->start(m_stack, serial, k_password))
            return false;
        const bool online = cam->waitOnline();
        m_cams[serial] = std::move(cam);
        return online;
    }

    // A household account with `count` cameras as its contacts, all online.
    QStringList household(int count)
    {
        m_household = QStringLiteral("home%1").arg(++m_accounts);
        QStringList serials;
        for (int i = 0; i < count; ++i)
            serials << newSerial();
        if (!m_stack.addUser(m_household, k_password) || !m_stack.addContacts(m_household, serials))
            return {};
        for (const QString &serial : serials) {
            if (!startCamera(serial))
                return {};
        }
        return serials;
    }

    void signInAndOpenWall()
    {
        QVERIFY(signInThroughDialog(window()->loginDialog(), m_household, k_password, k_waitMs));
        QTRY_VERIFY_WITH_TIMEOUT(!window()->loginDialog()->isVisible(), k_waitMs);
        window()->setFocus();
        QTest::keyClick(window(), Qt::Key_W);
        QVERIFY(wall() && wall()->isOpen());
        QVERIFY(window()->wallShown());
        connect(wall(), &CameraWall::changed, this, &TestCameraWall::recordStates, Qt::UniqueConnection);
        recordStates();
    }

    // Follows every wall camera's state from now on.
    void recordStates()
    {
        for (CameraTile *tile : wall()->pageTiles()) {
            CameraView *view = wall()->viewOf(tile);
            const QString serial = tile->name();
            if (view->property("recorded").toBool())
                continue;
            view->setProperty("recorded", true);
            connect(view, &CameraView::stateChanged, this, [this, view, serial] { m_states[serial] << view->state(); });
        }
    }

    QStringList pageNames() const
    {
        QStringList names;
        for (CameraTile *tile : wall()->pageTiles())
            names << tile->name();
        return names;
    }

    CameraTile *tileNamed(const QString &serial) const
    {
        for (CameraTile *tile : wall()->pageTiles())
            if (tile->name() == serial)
                return tile;
        return nullptr;
    }

    // The tile's picture area as it is on screen now.
    QImage onScreen(CameraTile *tile) const
    {
        const QRect area = window()->mapFromScene(tile->surface()->sceneBoundingRect()).boundingRect();
        return window()->viewport()->grab(area).toImage();
    }

    // The tiles of those that show no new picture on screen within the
    // wait (each compared with itself at the start); none: all moved.
    QStringList stillOnes(const QList<CameraTile *> &tiles) const
    {
        QList<QImage> before;
        for (CameraTile *tile : tiles)
            before << onScreen(tile);
        QStringList still;
        // What is still at the end is the answer, not whether all moved.
        (void)QTest::qWaitFor(
            [&] {
                still.clear();
                for (int i = 0; i < tiles.size(); ++i) {
                    if (onScreen(tiles.at(i)) == before.at(i))
                        still << tiles.at(i)->name() + QLatin1Char(' ') + tiles.at(i)->stateText();
                }
                return still.isEmpty();
            },
            k_waitMs);
        return still;
    }

    // The resolutions each stream_video_resolution asked of a camera, in order.
    QStringList resolutionsAsked(const QString &serial) const
    {
        QStringList asked;
        for (const QJsonObject &c : m_cams.at(serial)->commands())
            if (c.value(QStringLiteral("action")).toString() == QLatin1String("stream_video_resolution"))
                asked << c.value(QStringLiteral("params")).toObject().value(QStringLiteral("resolution")).toString();
        return asked;
    }

    // The stream helpers running for the wall's cameras now.
    QList<qint64> wallHelpers() const
    {
        QList<qint64> pids;
        for (const CameraWall::Candidate &candidate : wall()->candidates()) {
            const CameraView *view = wall()->viewOf(candidate.serial);
            if (view && view->channel()->jingleView()->helper().processId() > 0)
                pids << view->channel()->jingleView()->helper().processId();
        }
        return pids;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(prepareViewerTest(m_stack, &error) > 0, qPrintable(error));
    }

    void init()
    {
        m_data = std::make_unique<QTemporaryDir>();
        qputenv("ORVANE_DATA_DIR", m_data->path().toUtf8());
        m_states.clear();
        m_frame = std::make_unique<BackgroundFrame>();
        m_frame->resize(900, 640);
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        window()->camera()->setAudioEnabled(false);
    }

    void cleanup()
    {
        m_frame.reset();
        m_cams.clear();
        m_notifications.reset();
        m_data.reset();
    }

    void fourCamerasGoOnWhileOneRestarts()
    {
        const QStringList serials = household(4);
        QCOMPARE(serials.size(), 4);
        m_notifications = std::make_unique<NotificationService>();
        QVERIFY(m_notifications->start(k_waitMs));
        signInAndOpenWall();
        QTRY_COMPARE_WITH_TIMEOUT(pageNames().size(), 4, k_waitMs);
        QStringList shown = pageNames();
        shown.sort();
        QCOMPARE(shown, serials);
        for (CameraTile *tile : wall()->pageTiles())
            QTRY_COMPARE_WITH_TIMEOUT(tile->stateText(), QStringLiteral("live"), k_waitMs);
        VERIFY_ALL_MOVE(wall()->pageTiles());
        // Small tiles ask for the lowest resolution, each on a helper of its
        // own (the single view may have asked for its own before the wall).
        for (const QString &serial : serials)
            QCOMPARE(resolutionsAsked(serial).value(resolutionsAsked(serial).size() - 1), QStringLiteral("0"));
        const QList<qint64> helpers = wallHelpers();
        QCOMPARE(QSet<qint64>(helpers.begin(), helpers.end()).size(), 4);

        // One camera restarts: the other three keep moving all along, and
        // it comes back by itself.
        const QString restarting = serials.first();
        QList<CameraTile *> others = wall()->pageTiles();
        others.removeOne(tileNamed(restarting));
        m_cams.at(restarting)->stop();
        QTRY_COMPARE_WITH_TIMEOUT(tileNamed(restarting)->stateText(), QStringLiteral("offline"), k_waitMs);
        VERIFY_ALL_MOVE(others);
        VERIFY_ALL_MOVE(others);
        QVERIFY(m_cams.at(restarting)->start(m_stack, restarting, k_password));
        QVERIFY2(m_cams.at(restarting)->waitOnline(), qPrintable(m_cams.at(restarting)->output()));
        VERIFY_ALL_MOVE(others);
        QTRY_COMPARE_WITH_TIMEOUT(tileNamed(restarting)->stateText(), QStringLiteral("live"), k_waitMs);
        VERIFY_ALL_MOVE({tileNamed(restarting)});
        const QList<CameraView::State> went = m_states[restarting];
        QVERIFY2(went.contains(CameraView::State::Offline), "the restarting camera was never shown offline");
        QCOMPARE(went.last(), CameraView::State::Live);
        for (CameraTile *tile : others)
            QVERIFY2(!m_states[tile->name()].contains(CameraView::State::Offline), qPrintable(tile->name()));
        // The desktop was told of the going and of the return, naming the
        // camera, and of nothing else; its alarm record lists both.
        QTRY_COMPARE_WITH_TIMEOUT(m_notifications->notifyCalls().size(), 2, k_waitMs);
        const QStringList calls = m_notifications->notifyCalls();
        QVERIFY2(calls.at(0).contains(QStringLiteral("Camera %1 is offline").arg(restarting)), qPrintable(calls.at(0)));
        QVERIFY2(calls.at(1).contains(QStringLiteral("Camera %1 is online again").arg(restarting)), qPrintable(calls.at(1)));
        {
            AlterDialog record(nullptr, restarting + QLatin1Char('@') + m_stack.domain(), QString());
            auto *list = record.findChild<QListWidget *>(QStringLiteral("listWidget"));
            QVERIFY(list);
            QStringList rows;
            for (int i = 0; i < list->count(); ++i)
                rows << list->item(i)->text().section(QLatin1Char(' '), 2);
            QCOMPARE(rows, (QStringList{QStringLiteral("Camera came online"), QStringLiteral("Camera went offline")}));
        }

        // A double click opens a camera in the single view, at its chosen
        // quality; Escape goes back to the wall.
        const QString opened = serials.at(2);
        CameraView *view = wall()->viewOf(opened);
        const QPoint at = window()->mapFromScene(tileNamed(opened)->sceneBoundingRect().center());
        QTest::mouseDClick(window()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(window()->camera(), view);
        QVERIFY(!window()->wallShown());
        QTRY_VERIFY_WITH_TIMEOUT(resolutionsAsked(opened).size() >= 2 && resolutionsAsked(opened).last() != "0",
                                 k_waitMs);
        const QImage single = window()->showImage()->picture();
        QTRY_VERIFY_WITH_TIMEOUT(window()->showImage()->picture() != single, k_waitMs);
        QTest::keyClick(window(), Qt::Key_Escape);
        QVERIFY(window()->wallShown());
        QTRY_COMPARE_WITH_TIMEOUT(resolutionsAsked(opened).last(), QStringLiteral("0"), k_waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(tileNamed(opened)->stateText(), QStringLiteral("live"), k_waitMs);
        VERIFY_ALL_MOVE(wall()->pageTiles());

        // Closing the wall stops every helper it started.
        const QList<qint64> running = wallHelpers();
        QVERIFY(!running.isEmpty());
        QTest::keyClick(window(), Qt::Key_Escape);
        QVERIFY(!wall()->isOpen());
        for (qint64 pid : running)
            QTRY_VERIFY2_WITH_TIMEOUT(!processRunning(pid), qPrintable(QString::number(pid)), k_waitMs);
    }

    void savedCamerasRefusalsAndPages()
    {
        // Contacts A and B; saved camera accounts A again, C with a password
        // it no longer has, and D which is no contact.
        const QStringList contacts = household(2);
        QCOMPARE(contacts.size(), 2);
        const QString refusing = newSerial();
        const QString ownAccount = newSerial();
        QVERIFY(m_stack.addUser(refusing, k_password));
        QVERIFY(startCamera(ownAccount));
        accountsCache *store = window()->loginDialog()->store();
        const QString dir = m_data->path() + QLatin1Char('/');
        store->addAccount(contacts.first(), k_password, dir, dir);
        store->addAccount(refusing, QStringLiteral("not-any-more"), dir, dir);
        store->addAccount(ownAccount, k_password, dir, dir);
        signInAndOpenWall();

        // Each camera once, in the order: contacts, then the saved ones
        // (the contacts as soon as the roster is in).
        const QStringList all{contacts.at(0), contacts.at(1), refusing, ownAccount};
        QTRY_COMPARE_WITH_TIMEOUT(pageNames(), all, k_waitMs);
        QCOMPARE(wall()->candidates().size(), 4);
        QTRY_COMPARE_WITH_TIMEOUT(tileNamed(refusing)->stateText(), QStringLiteral("refused"), k_waitMs);
        QCOMPARE(tileNamed(refusing)->surface()->statusText(), QStringLiteral("The camera refused its saved password."));
        for (const QString &serial : {contacts.at(0), contacts.at(1), ownAccount})
            QTRY_COMPARE_WITH_TIMEOUT(tileNamed(serial)->stateText(), QStringLiteral("live"), k_waitMs);
        QList<CameraTile *> live = wall()->pageTiles();
        live.removeOne(tileNamed(refusing));
        VERIFY_ALL_MOVE(live);

        // One camera a page: four pages, only the shown camera streams.
        QTest::keyClick(window(), Qt::Key_1);
        QCOMPARE(wall()->pageCount(), 4);
        QCOMPARE(pageNames(), QStringList{contacts.at(0)});
        QTest::keyClick(window(), Qt::Key_PageDown);
        QCOMPARE(pageNames(), QStringList{contacts.at(1)});
        QTRY_VERIFY_WITH_TIMEOUT(!wall()->viewOf(contacts.at(0))->viewing(), k_waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(tileNamed(contacts.at(1))->stateText(), QStringLiteral("live"), k_waitMs);
        QTest::keyClick(window(), Qt::Key_2);

        // The check list: B left out, remembered for the account.
        QTest::keyClick(window(), Qt::Key_C);
        auto *dialog = window()->findChild<WallCamerasDialog *>();
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), k_waitMs);
        QCOMPARE(dialog->list()->count(), 4);
        const qint64 helperOfB = wall()->viewOf(contacts.at(1))->channel()->jingleView()->helper().processId();
        dialog->list()->item(1)->setCheckState(Qt::Unchecked);
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(pageNames(), (QStringList{contacts.at(0), refusing, ownAccount}));
        QCOMPARE(store->wallCameras(m_household).value_or(QStringList{}),
                 (QStringList{contacts.at(0), refusing, ownAccount}));
        QTRY_VERIFY_WITH_TIMEOUT(!processRunning(helperOfB), k_waitMs);
    }
};

QTEST_MAIN(TestCameraWall)
#include "tst_camerawall.moc"

