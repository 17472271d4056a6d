// The receive path with every answer parser: the first byte picks the
// command class, the rest is the document, delivered Base64-encoded from
// the account's own camera.
#include "BCP.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_bcp_receive";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QXmppClient client;
    static BCP *bcp = [] {
        client.configuration().setJid(QStringLiteral("123456@orvane.test"));
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        return new BCP(&client);
    }();

    if (size == 0)
        return 0;
    static const char *const k_classes[] = {"settings", "streamings", "zwave", "ftp_response", "oxaeye", "sina_weibo"};
    const QString commandClass = QString::fromLatin1(k_classes[data[0] % 6]);
    const QByteArray document(reinterpret_cast<const char *>(data + 1), int(size - 1));

    QXmppMessage m(QStringLiteral("123456@orvane.test/useragent"), QStringLiteral("123456@orvane.test/viewer_1"),
                   QString::fromLatin1(document.toBase64()));
    m.setType(QXmppMessage::Chat);
    m.setSubject(commandClass);
    bcp->messageReceived(m);
    // Keep the table from growing across runs.
    bcp->removeDevice(QString());
    return 0;
}
