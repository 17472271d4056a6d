// Pictures from the network are measured before they are decoded: a few
// hundred bytes claiming 30000 x 30000 pixels are refused without the
// gigabytes a decoder would take for them.
#include "NetworkPicture.h"
#include "PictureBombs.h"

#include <QtTest>

#include <sys/resource.h>

using namespace PictureBombs;

class tst_NetworkPicture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pictures_data();
    void pictures();
};

void tst_NetworkPicture::initTestCase()
{
    // A bomb that got past the check takes far more than this; with it the
    // decoder fails instead of taking the machine (not under the
    // sanitizers, which reserve terabytes of address space).
#ifndef __SANITIZE_ADDRESS__
    rlimit limit{rlim_t(3) << 30, rlim_t(3) << 30};
    setrlimit(RLIMIT_AS, &limit);
#endif
}

void tst_NetworkPicture::pictures_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("decoded");   // invalid: refused
    QTest::addColumn<QString>("reason");  // part of why it was refused

    const QByteArray jpeg = encode(QSize(64, 36), "jpeg");
    const QByteArray progressive = encode(QSize(64, 36), "jpeg", true);
    QVERIFY(!claimSize(jpeg, 1, 1).isEmpty() && !claimSize(progressive, 1, 1).isEmpty());
    QTest::newRow("camera JPEG") << jpeg << QByteArray("JPEG") << QSize(64, 36) << QString();
    QTest::newRow("camera JPEG, format from the data") << jpeg << QByteArray() << QSize(64, 36) << QString();
    QTest::newRow("largest side allowed") << encode(QSize(NetworkPicture::k_maxSide, 8), "jpeg") << QByteArray("JPEG")
                                          << QSize(NetworkPicture::k_maxSide, 8) << QString();
    QTest::newRow("30000 x 30000 baseline") << claimSize(jpeg, 30000, 30000) << QByteArray("JPEG") << QSize()
                                            << QStringLiteral("claims 30000 x 30000");
    QTest::newRow("30000 x 30000 progressive") << jpegBomb() << QByteArray() << QSize()
                                               << QStringLiteral("claims 30000 x 30000");
    QTest::newRow("one side too wide") << claimSize(jpeg, NetworkPicture::k_maxSide + 1, 2) << QByteArray("JPEG")
                                       << QSize() << QStringLiteral("claims 8193 x 2");
    QTest::newRow("one side too tall") << claimSize(jpeg, 2, 20000) << QByteArray() << QSize()
                                       << QStringLiteral("claims 2 x 20000");
    // libpng refuses the changed header (its checksum) or the size does.
    QTest::newRow("PNG claiming 100000 x 100000") << claimPngSize(encode(QSize(8, 8), "png"), 100000, 100000)
                                                  << QByteArray() << QSize() << QString();
    QTest::newRow("not a picture") << QByteArray("<html>busy</html>") << QByteArray() << QSize()
                                   << QStringLiteral("names no size");
    QTest::newRow("nothing") << QByteArray() << QByteArray("JPEG") << QSize() << QStringLiteral("names no size");
}

void tst_NetworkPicture::pictures()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, format);
    QFETCH(QSize, decoded);
    QFETCH(QString, reason);
    QString why;
    const QImage image = NetworkPicture::decode(data, format.isEmpty() ? nullptr : format.constData(), &why);
    QCOMPARE(image.isNull(), !decoded.isValid());
    if (decoded.isValid())
        QCOMPARE(image.size(), decoded);
    QVERIFY2(why.isEmpty() == decoded.isValid(), qPrintable(why));
    QVERIFY2(why.contains(reason), qPrintable(why));
}

QTEST_GUILESS_MAIN(tst_NetworkPicture)
#include "tst_networkpicture.moc"
