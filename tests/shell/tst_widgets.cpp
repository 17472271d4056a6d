// The scene items of the main window, driven through a real view with the
// mouse: what each navigation item sends, the quality panel, the alarm
// blink, the signal level and the captions after a language switch.
#include "Icons.h"
#include "MidStatusDialog.h"
#include "NaviBar.h"
#include "TitleBar.h"
#include "vGraphicsPixmapItem.h"
#include "vItem.h"
#include "vShowImage.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

// Each test gets a fresh 722 by 517 scene and view with one NaviBar from init, and cleanup deletes
// both, so no open panel, slid bar or pending alarm carries over from one test into the next.
class TestWidgets : public QObject
{
    Q_OBJECT

private:
    // Created in init and deleted in cleanup; once added, the bar and every picture item belong to
    // m_scene, so deleting the scene deletes them.
    QGraphicsScene *m_scene = nullptr;
    QGraphicsView *m_view = nullptr;
    NaviBar *m_bar = nullptr;

    // Maps the centre of the item's bounding rectangle first to scene and then to viewport
    // coordinates, so a click lands on the item wherever the bar has placed it.
    QPoint viewPoint(QGraphicsItem *item) const
    {
        return m_view->mapFromScene(item->mapToScene(item->boundingRect().center()));
    }
    // A press followed by a release at the item's centre makes one click with the given button.
    void press(QGraphicsItem *item, Qt::MouseButton button)
    {
        QTest::mousePress(m_view->viewport(), button, Qt::NoModifier, viewPoint(item));
        QTest::mouseRelease(m_view->viewport(), button, Qt::NoModifier, viewPoint(item));
    }

private slots:
    void init()
    {
        m_scene = new QGraphicsScene;
        m_view = new QGraphicsView(m_scene);
        // With both scroll bars off, neither takes room from the viewport that the clicks are sent
        // to.
        m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view->resize(722, 517);
        // A fixed scene rectangle of the view's size keeps the scene from growing to the items'
        // bounds, which would move the mapping between scene and view.
        m_scene->setSceneRect(0, 0, 722, 517);
        m_bar = new NaviBar;
        m_scene->addItem(m_bar);
        // Lays the bar out for the same 722 by 517 area the view shows, before any item is
        // clicked.
        m_bar->resizeEvent(722, 517);
        m_view->show();
        // Fails the test if the window is never exposed, since every click is sent to its
        // viewport.
        QVERIFY(QTest::qWaitForWindowExposed(m_view));
    }
    void cleanup()
    {
        // The view goes first because it refers to the scene; deleting the scene then deletes the
        // bar and any items a test added.
        delete m_view;
        delete m_scene;
    }

    // Two rows for each of the eleven command items, one per button, expecting the name with
    // "::left" or "::right", and one row where a middle click on save also sends "::left";
    // video_mode and up are left out because a press on either sends no command, as qualityPanel
    // and upSlidesTheBarAway check.
    void itemDispatch_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("sent");
        const QStringList names{"play", "playback", "snapshot", "save", "chome", "light",
                                "setting", "share", "signal", "voice", "user"};
        for (const QString &name : names) {
            QTest::newRow(qPrintable(name + "-left")) << name << int(Qt::LeftButton) << name + "::left";
            QTest::newRow(qPrintable(name + "-right")) << name << int(Qt::RightButton) << name + "::right";
        }
        QTest::newRow("save-middle") << "save" << int(Qt::MiddleButton) << "save::left";
    }
    void itemDispatch()
    {
        QFETCH(QString, name);
        QFETCH(int, button);
        QFETCH(QString, sent);
        // The spy counts every item_pressed emission during the click: exactly one must arrive,
        // and its first argument is the command string.
        QSignalSpy spy(m_bar, &NaviBar::item_pressed);
        // Stops the row if the bar has no item of that name, before press would use a null item.
        vItem *cell = m_bar->item(name);
        QVERIFY(cell);
        press(cell, Qt::MouseButton(button));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first().toString(), sent);
    }

    // The bar lists thirteen items in layout order; the loop then asks Icons for each non-empty
    // icon name at 32 by 32, and a name it cannot draw fails with that name in the message.
    void itemsInOrder()
    {
        QCOMPARE(m_bar->itemNames(), (QStringList{"play", "playback", "snapshot", "save", "chome", "light", "setting",
                                                  "share", "signal", "voice", "user", "video_mode", "up"}));
        QCOMPARE(m_bar->item("play")->iconName(), QStringLiteral(":/image/play.png"));
        QCOMPARE(m_bar->item("save")->iconName(), QStringLiteral(":/image/record.png"));
        QCOMPARE(m_bar->item("video_mode")->caption(), QStringLiteral("HD"));
        // Every icon the bar can show is one of our drawings.
        for (const QString &name : m_bar->itemNames()) {
            const QString icon = m_bar->item(name)->iconName();
            // An empty icon name names nothing to draw and is skipped.
            if (!icon.isEmpty())
                QVERIFY2(!Icons::pixmap(icon, QSize(32, 32)).isNull(), qPrintable(icon));
        }
    }

    // Each row names a panel cell and the caption video_mode must show once that cell is chosen.
    void qualityPanel_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("caption");
        QTest::newRow("HD") << "Qos_HD" << "HD";
        QTest::newRow("SD") << "Qos_SD" << "SD";
        QTest::newRow("Smooth") << "Qos_Smooth" << "Smooth";
    }
    // Choosing a cell sends the cell's name once, closes the panel, marks that cell checked and
    // puts its caption on video_mode; reopening the panel and pressing its close cell must leave
    // the spy at one, so neither press sends a command.
    void qualityPanel()
    {
        QFETCH(QString, choice);
        QFETCH(QString, caption);
        QSignalSpy spy(m_bar, &NaviBar::item_pressed);
        QVERIFY(!m_bar->qualityPanelVisible());
        press(m_bar->item("video_mode"), Qt::LeftButton);
        QVERIFY(m_bar->qualityPanelVisible());
        QVERIFY(spy.isEmpty());   // opening the panel is no command
        press(m_bar->item(choice), Qt::LeftButton);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first().toString(), choice);
        QVERIFY(!m_bar->qualityPanelVisible());
        QVERIFY(m_bar->item(choice)->isChecked());
        QCOMPARE(m_bar->item("video_mode")->caption(), caption);

        // The panel's close cell closes it without a command.
        press(m_bar->item("video_mode"), Qt::LeftButton);
        press(m_bar->item("close"), Qt::LeftButton);
        QVERIFY(!m_bar->qualityPanelVisible());
        QCOMPARE(spy.size(), 1);
    }

    // While an alarm is pending, each set_sensor_alarm call swaps the chome icon: pending shows
    // the alarm icon at once, the first call turns it plain and the second turns it back.
    void alarmBlinkEndsOnPlainIcon()
    {
        const QString plain = QStringLiteral(":/image/chome.png");
        const QString alarm = QStringLiteral(":/image/chome_alarm.png");
        m_bar->setAlarmPending(true);
        QVERIFY(m_bar->alarmPending());
        QCOMPARE(m_bar->item("chome")->iconName(), alarm);
        m_bar->set_sensor_alarm();
        QCOMPARE(m_bar->item("chome")->iconName(), plain);
        m_bar->set_sensor_alarm();
        QCOMPARE(m_bar->item("chome")->iconName(), alarm);
        // Cleared while the alarm icon shows: the blink ends plain, and a
        // tick that was already queued does not bring the alarm back.
        m_bar->setAlarmPending(false);
        QCOMPARE(m_bar->item("chome")->iconName(), plain);
        m_bar->set_sensor_alarm();
        QCOMPARE(m_bar->item("chome")->iconName(), plain);
        // The real timer blinks about once a second.
        m_bar->setAlarmPending(true);
        // The 2500 ms limit gives a roughly one-second blink room on a slow machine; the first
        // wait sees the icon go plain and the second sees it return to the alarm.
        QTRY_COMPARE_WITH_TIMEOUT(m_bar->item("chome")->iconName(), plain, 2500);
        QTRY_COMPARE_WITH_TIMEOUT(m_bar->item("chome")->iconName(), alarm, 2500);
        m_bar->setAlarmPending(false);
        QCOMPARE(m_bar->item("chome")->iconName(), plain);
    }

    // Levels are held to 0 through 5 before the icon is chosen: -3 shows signal-0 and 78 shows
    // signal-5, while 0, 3 and 5 map straight to their own file.
    void signalLevelClamped_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("icon");
        QTest::newRow("below") << -3 << ":/image/signal-0.png";
        QTest::newRow("zero") << 0 << ":/image/signal-0.png";
        QTest::newRow("three") << 3 << ":/image/signal-3.png";
        QTest::newRow("five") << 5 << ":/image/signal-5.png";
        QTest::newRow("above") << 78 << ":/image/signal-5.png";
    }
    void signalLevelClamped()
    {
        QFETCH(int, level);
        QFETCH(QString, icon);
        m_bar->setSignalLevel(level);
        QCOMPARE(m_bar->item("signal")->iconName(), icon);
    }

    // Each setter is called with both values in turn, so each icon is checked after a real change
    // in both directions and not only against its starting state.
    void settersChooseIcons()
    {
        m_bar->setVoice(false);
        QCOMPARE(m_bar->item("voice")->iconName(), QStringLiteral(":/image/voice_mute.png"));
        m_bar->setVoice(true);
        QCOMPARE(m_bar->item("voice")->iconName(), QStringLiteral(":/image/voice.png"));
        m_bar->setLight(false);
        QCOMPARE(m_bar->item("light")->iconName(), QStringLiteral(":/image/light_off.png"));
        m_bar->setLight(true);
        QCOMPARE(m_bar->item("light")->iconName(), QStringLiteral(":/image/light_on.png"));
    }

    void retranslatedAfterLanguageSwitch()
    {
        TitleBar title;
        // The caption starts in English, so the comparisons that follow show a change made by the
        // translator and not a starting value.
        QCOMPARE(m_bar->item("play")->caption(), QStringLiteral("Liveplay"));
        QTranslator chinese;
        // The compiled translation is loaded from a language folder next to the test program; a
        // missing or unreadable file fails here, not later in the caption comparisons.
        QVERIFY(chinese.load(QCoreApplication::applicationDirPath() + QStringLiteral("/language/lang_zh_cn.qm")));
        qApp->installTranslator(&chinese);
        // QTRY_COMPARE runs the event loop until the caption changes or the timeout ends; the
        // other items are then compared straight away.
        QTRY_COMPARE(m_bar->item("play")->caption(), QString::fromUtf8("实时视频"));
        QCOMPARE(m_bar->item("snapshot")->caption(), QString::fromUtf8("抓拍"));
        // Cells of the quality panel are translated as well, though the panel is not open.
        QCOMPARE(m_bar->item("Qos_Smooth")->caption(), QString::fromUtf8("流畅"));
        QCOMPARE(m_bar->item("video_mode")->caption(), QString::fromUtf8("高清"));
        qApp->removeTranslator(&chinese);
        // Removing the translator must bring the English captions back, video_mode included.
        QTRY_COMPARE(m_bar->item("play")->caption(), QStringLiteral("Liveplay"));
        QCOMPARE(m_bar->item("video_mode")->caption(), QStringLiteral("HD"));
    }

    // Pressing up sends no command and moves the play item down by at least the bar's height less
    // one pixel, which leaves room for rounding; a second press must bring it back to exactly
    // where it started, and QTRY waits for both moves to finish.
    void upSlidesTheBarAway()
    {
        QSignalSpy spy(m_bar, &NaviBar::item_pressed);
        vItem *play = m_bar->item("play");
        const qreal shown = play->scenePos().y();
        press(m_bar->item("up"), Qt::LeftButton);
        QVERIFY(spy.isEmpty());
        QTRY_VERIFY(play->scenePos().y() >= shown + NaviBar::k_height - 1);
        press(m_bar->item("up"), Qt::LeftButton);
        QTRY_COMPARE(play->scenePos().y(), shown);
    }

    void titleBarItems()
    {
        TitleBar title;
        // The title bar is laid out for a width of 722 before its title and icons are read.
        title.resizeEvent(722, 0);
        title.setTitle(QStringLiteral("Live View"));
        QCOMPARE(title.title(), QStringLiteral("Live View"));
        QCOMPARE(title.item("minimum")->iconName(), QStringLiteral(":/image/minimum.png"));
        QCOMPARE(title.item("close")->iconName(), QStringLiteral(":/image/close.png"));
    }

    // The picture lies beneath the bar at z -1; each mouse_move must carry the step from the
    // previous point, not from the press, so (200, 200) to (230, 190) and then to (260, 180) both
    // give (30, -10).
    void pictureDragSendsMovement()
    {
        auto *picture = new vShowImage;
        m_scene->addItem(picture);
        picture->setZValue(-1);
        picture->resizeEvent(722, 400);
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        picture->setPicture(image);
        QSignalSpy spy(picture, &vShowImage::mouse_move);
        const QPoint from(200, 200);
        QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        for (const QPoint &to : {QPoint(230, 190), QPoint(260, 180)}) {
            // The move events are built by hand so that each one carries the held left button.
            QMouseEvent move(QEvent::MouseMove, to, m_view->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(m_view->viewport(), &move);
        }
        QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(260, 180));
        // The release at the last move's point adds no signal: two moves give exactly two.
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(0), (QList<QVariant>{30, -10}));
        QCOMPARE(spy.at(1), (QList<QVariant>{30, -10}));
    }

    // The expected rectangles scale the picture by the smaller of the two ratios of area to
    // picture and centre it, e.g. 640 by 360 in 400 by 517 scales by 0.625 to 400 by 225 at y =
    // (517 - 225) / 2 = 146, and 1920 by 1080 in 722 by 517 gives 722 by 406.125 at y = 55.438.
    void pictureFitsTheArea_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("wide in a tall area") << QSize(640, 360) << QSize(400, 517) << QRectF(0, 146, 400, 225);
        QTest::newRow("tall in a wide area") << QSize(240, 320) << QSize(722, 400) << QRectF(211, 0, 300, 400);
        // 160 by 120 in 722 by 400 scales by 400 / 120 to 533.333 by 400, centred at x = (722 -
        // 533.333) / 2 = 94.333.
        QTest::newRow("small grows") << QSize(160, 120) << QSize(722, 400) << QRectF(94.333, 0, 533.333, 400);
        QTest::newRow("large shrinks") << QSize(1920, 1080) << QSize(722, 517) << QRectF(0, 55.438, 722, 406.125);
        // Centring 711 in 722 would give x = 5.5, which the player's own picture puts at 6.
        QTest::newRow("same shape") << QSize(722, 400) << QSize(722, 400) << QRectF(0, 0, 722, 400);
        // Made for this area by the player: copied unscaled, at a whole pixel.
        QTest::newRow("made for the area") << QSize(711, 400) << QSize(722, 400) << QRectF(6, 0, 711, 400);
    }

    // The picture item shows the picture as large as the area allows, in
    // its own proportions, centred; a new area places it again.
    void pictureFitsTheArea()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, area);
        QFETCH(QRectF, expected);
        auto *show = new vShowImage;
        m_scene->addItem(show);
        show->setZValue(-1);
        // A first layout at 100 by 100 is done before the picture is set, so the later resizeEvent
        // shows that a new area places an existing picture again.
        show->resizeEvent(100, 100);
        QImage image(picture, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        show->setPicture(image);
        show->resizeEvent(area.width(), area.height());
        vGraphicsPixmapItem *item = show->pictureItem();
        QCOMPARE(item->objectName(), QStringLiteral("picture"));
        QVERIFY(item->isVisible());
        const QRectF shown = item->sceneBoundingRect();
        // Comparing within 0.01 lets fractional positions such as 94.333 match; a failure prints
        // the rectangle that was shown.
        const auto near = [](qreal a, qreal b) { return qAbs(a - b) < 0.01; };
        QVERIFY2(near(shown.x(), expected.x()) && near(shown.y(), expected.y()) && near(shown.width(), expected.width())
                     && near(shown.height(), expected.height()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
        // What the view draws there is the picture.
        const QImage grab = m_view->grab().toImage();
        // The colour under the centre of the placed rectangle must be the fill colour, so the item
        // is drawn where its geometry says.
        QCOMPARE(QColor(grab.pixel(m_view->mapFromScene(shown.center()))), QColor(Qt::darkGreen));
        show->clearPicture();
        QVERIFY(!item->isVisible());
    }

    // Each startmovie advances the frame before it is read, so 18 calls from a fresh start read 1
    // to 8, then 0, then the same nine again; each frame's dots are then written as a string of
    // 'o' and '.', and k_frames distinct strings show that no two frames light the same dots.
    void waitingPanelRunsNineFrames()
    {
        MidStatusDialog panel;
        QVERIFY(panel.findChild<QWidget *>(QStringLiteral("label_PC")));
        QVERIFY(panel.findChild<QWidget *>(QStringLiteral("label_camera")));
        panel.startAnimation();
        QVERIFY(panel.isAnimating());
        QVector<int> seen;
        for (int i = 0; i < 18; ++i) {
            panel.startmovie();
            seen << panel.frame();
        }
        QCOMPARE(seen.mid(0, 9), (QVector<int>{1, 2, 3, 4, 5, 6, 7, 8, 0}));
        QCOMPARE(seen.mid(9), seen.mid(0, 9));
        // Nine distinct frames.
        QSet<QString> patterns;
        for (int f = 0; f < MidStatusDialog::k_frames; ++f) {
            QString p;
            for (int d = 0; d < MidStatusDialog::k_dots; ++d)
                p += MidStatusDialog::dotLit(f, d) ? QLatin1Char('o') : QLatin1Char('.');
            patterns << p;
        }
        QCOMPARE(patterns.size(), MidStatusDialog::k_frames);
        panel.stopAnimation();
        QVERIFY(!panel.isAnimating());
        // Stopping the animation sets the frame back to 0.
        QCOMPARE(panel.frame(), 0);
    }
};

QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
