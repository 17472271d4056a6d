// The pure pieces behind the main window's captures, pan/tilt and stream
// supervision: file names that never overwrite, the steps a drag makes,
// and how stalls move the bitrate level.
#include "CaptureFiles.h"
#include "PanTiltDrag.h"
#include "PictureFile.h"
#include "StallSupervisor.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

class TestCapture : public QObject
{
    Q_OBJECT

private slots:
    void namesGetSuffixInsteadOfOverwriting()
    {
        QTemporaryDir dir;
        const QString folder = CaptureFiles::cameraFolder(dir.path(), QStringLiteral("123456"));
        QCOMPARE(folder, QDir::toNativeSeparators(dir.path() + QStringLiteral("/123456/")));
        QVERIFY(QDir(folder).exists());
        const QString stem = CaptureFiles::liveStem(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
        QCOMPARE(stem, QStringLiteral("LIVE_2024_03_05_07_08_09"));
        QStringList made;
        for (int i = 0; i < 3; ++i) {
            const QString path = CaptureFiles::uniquePath(folder, stem, QStringLiteral(".jpg"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::NewOnly));
            made << QFileInfo(path).fileName();
        }
        QCOMPARE(made, (QStringList{"LIVE_2024_03_05_07_08_09.jpg", "LIVE_2024_03_05_07_08_09_2.jpg",
                                    "LIVE_2024_03_05_07_08_09_3.jpg"}));
        // Another kind of file of the same second is a name of its own.
        QCOMPARE(QFileInfo(CaptureFiles::uniquePath(folder, stem, QStringLiteral(".mkv"))).fileName(),
                 QStringLiteral("LIVE_2024_03_05_07_08_09.mkv"));
        // A recorded picture is named after its recorded time.
        QCOMPARE(CaptureFiles::playbackStem(QStringLiteral("2026/01/01 08:05:07")),
                 QStringLiteral("Record_2026_01_01_08_05_07"));
    }

    void folderThatCannotBeMade()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        QVERIFY(CaptureFiles::cameraFolder(blocker.fileName(), QStringLiteral("123456")).isEmpty());
        QVERIFY(CaptureFiles::cameraFolder(QString(), QStringLiteral("123456")).isEmpty());
    }

    // Captures are the user's alone: what the viewer makes for them is
    // private, a folder the user chose keeps its permissions.
    void capturesArePrivate()
    {
        QTemporaryDir dir;
        const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup
            | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        const auto folderMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        const auto shared = folderMode | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        // A chosen folder that exists, open to all.
        const QString chosen = dir.filePath(QStringLiteral("chosen"));
        QVERIFY(QDir().mkpath(chosen));
        QVERIFY(QFile::setPermissions(chosen, shared));
        const QString camera = CaptureFiles::cameraFolder(chosen, QStringLiteral("123456"));
        QVERIFY(!camera.isEmpty());
        QCOMPARE(QFile::permissions(chosen) & all, shared);
        QCOMPARE(QFile::permissions(QDir::fromNativeSeparators(camera)) & all, folderMode);
        // A default folder not there yet: every level made is private.
        const QString fresh = dir.filePath(QStringLiteral("data/snapshot"));
        QVERIFY(!CaptureFiles::cameraFolder(fresh, QStringLiteral("123456")).isEmpty());
        for (const QString &level : {QStringLiteral("data"), QStringLiteral("data/snapshot"),
                                     QStringLiteral("data/snapshot/123456")})
            QCOMPARE(QFile::permissions(dir.filePath(level)) & all, folderMode);
        // A snapshot, also in the shared folder.
        const QString snapshot = chosen + QStringLiteral("/LIVE_1.jpg");
        QImage picture(32, 18, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QCOMPARE(PictureFile::saveJpeg(picture, snapshot), QString());
        QCOMPARE(QFile::permissions(snapshot) & all, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(QImage(snapshot).size(), QSize(32, 18));
    }

    void dragSteps_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<QList<QPoint>>("moves");
        QTest::addColumn<QList<int>>("steps");
        using P = QList<QPoint>;
        using S = QList<int>;
        // 640 px: a step is 25 px.
        QTest::newRow("right 3") << 640.0 << P{{80, 0}} << S{7, 7, 7};
        QTest::newRow("left 2") << 640.0 << P{{-50, 0}} << S{3, 3};
        QTest::newRow("down then further up") << 640.0 << P{{0, 30}, {0, -90}} << S{5, 5};
        QTest::newRow("horizontal first") << 640.0 << P{{0, -25}, {26, 0}} << S{7, 5};
        QTest::newRow("below a step") << 640.0 << P{{24, 24}} << S{};
        QTest::newRow("small moves add up") << 640.0 << P{{10, 0}, {10, 0}, {10, 0}} << S{7};
        QTest::newRow("back and forth") << 640.0 << P{{20, 0}, {-20, 0}, {20, 0}} << S{};
        // Narrower than 25 px: a step would be 0 px; every pixel is a step.
        QTest::newRow("narrow") << 20.0 << P{{1, 0}, {0, -2}} << S{7, 5, 5};
        QTest::newRow("zero width") << 0.0 << P{{-1, 0}} << S{3};
        // A long fast drag leaves at most five steps per axis waiting.
        QTest::newRow("capped") << 640.0 << P{{1000, 0}} << S{7, 7, 7, 7, 7};
    }
    void dragSteps()
    {
        QFETCH(double, width);
        QFETCH(QList<QPoint>, moves);
        QFETCH(QList<int>, steps);
        PanTiltDrag drag;
        for (const QPoint &m : moves)
            drag.add(width, m.x(), m.y());
        QList<int> taken;
        while (int d = drag.takeStep())
            taken << d;
        QCOMPARE(taken, steps);
        QVERIFY(!drag.hasSteps());
    }
    // The view timer's ticks are the clock: "p" a picture, "sN" N ticks
    // without one, "gN" N ticks of steady pictures (one per tick).
    void stallsMoveTheLevel_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QList<int>>("levels");   // every level sent, in order
        const QStringList fiveStalls{"s10", "p", "s10", "p", "s10", "p", "s10", "p", "s10", "p"};
        QTest::newRow("five stalls lower") << 2 << fiveStalls << QList<int>{1};
        QTest::newRow("four stalls do not") << 2 << QStringList(fiveStalls.mid(0, 8)) << QList<int>{};
        QTest::newRow("nine ticks are no stall") << 2 << QStringList{"s9", "p", "s9", "p", "s9", "p", "s9", "p", "s9", "p"}
                                                 << QList<int>{};
        QTest::newRow("the floor is 0") << 0 << fiveStalls << QList<int>{};
        QTest::newRow("30 s after a drop raise once")
            << 2 << (fiveStalls + QStringList{"g301", "g301"} + fiveStalls + QStringList{"g301"}) << QList<int>{1, 2, 1};
        QTest::newRow("no raise above the top") << 2 << QStringList{"g301", "g301"} << QList<int>{};
    }

    void stallsMoveTheLevel()
    {
        QFETCH(int, start);
        QFETCH(QStringList, script);
        QFETCH(QList<int>, levels);
        StallSupervisor supervisor;
        supervisor.signIn();
        supervisor.startView(start);
        QList<int> sent;
        auto run = [&](int ticks, bool pictures) {
            for (int i = 0; i < ticks; ++i) {
                if (pictures)
                    supervisor.picture();
                const StallSupervisor::Tick t = supervisor.tick();
                QVERIFY(!t.giveUp);
                if (t.levelChanged)
                    sent << supervisor.level();
            }
        };
        for (const QString &step : script) {
            if (step == QLatin1String("p"))
                supervisor.picture();
            else
                run(step.mid(1).toInt(), step.startsWith(QLatin1Char('g')));
        }
        QCOMPARE(sent, levels);
    }

    void stallShownOnceAndGivenUpAfterEightSeconds()
    {
        StallSupervisor supervisor;
        supervisor.startView(2);
        int shown = 0;
        for (int tick = 1; tick <= StallSupervisor::k_giveUpTicks; ++tick) {
            const StallSupervisor::Tick t = supervisor.tick();
            shown += t.stallStarted;
            QCOMPARE(t.giveUp, tick == StallSupervisor::k_giveUpTicks);
        }
        QCOMPARE(shown, 1);
    }
};

QTEST_MAIN(TestCapture)
#include "tst_capture.moc"
