/*
 * Drives the BCP library directly, with no server. Request documents are built and compared as
 * text. Answers are fed to the parsers, and the device and file records they produce are read
 * back. Roster connections are added and dropped to check their order. Events the library raises
 * land in m_events through the callback registered once in initTestCase, and init wipes the events
 * and both record stores before each test. Every read of a device or file record happens between
 * bcp_records_lock and bcp_records_unlock.
 */
#include <QtTest>

#include "BcpEvents.h"
#include "bcp_device.h"
#include "bcp_roster.h"

// The library's request documents and answer parsers, and the roster's
// order of connections, without a server.
class TestBcpDevice : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void requestDocument_data();
    void requestDocument();
    void missingArgumentsAreRefused();
    void settingsFillRecordCutAndTerminated();
    void settingsRefreshReplacesStorage();
    void fileListRefreshReplacesDirectory();
    void integersOutsideTheirRangeAreDropped();
    void oversizedAnswerIsRefused();
    void errorResultIsRaised();
    void connectionsOrdered();
    void unavailableDropsOnlyThatConnection();

private:
    // Collects each event the library raises, with its kind, camera and text; tests count or list
    // them after feeding answers.
    BcpEvents m_events;
};

// The camera every device test feeds answers for; fileListRefreshReplacesDirectory also looks it
// up in other letter case.
static const char k_camera[] = "100200@orvane.test";

void TestBcpDevice::initTestCase()
{
    // Registered once for the whole run, so the same BcpEvents object receives every later event;
    // init clears it instead of registering again.
    bcp_init(BcpEvents::callback, &m_events);
}

void TestBcpDevice::init()
{
    // Clearing events here lets tests assert exact counts, such as three FILE_UPDATE events or no
    // event at all in oversizedAnswerIsRefused.
    m_events.clear();
    // Each store is torn down before it is set up again, so a test sees no device or file record
    // left by an earlier one.
    fm_destroy();
    sm_destroy();
    fm_init();
    sm_init();
}

void TestBcpDevice::requestDocument_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("document");

    // Params alternate element name and value, and each pair becomes one child element after
    // <action>, in the order given.
    QTest::newRow("file list") << "list" << QStringList{"path", "/mnt/sd", "from", "0", "to", "20"}
                               << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><request><action>list</action>"
                                  "<path>/mnt/sd</path><from>0</from><to>20</to></request>";
    // With no params the request holds only the action element.
    QTest::newRow("device info") << "device_info" << QStringList{}
                                 << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><request>"
                                    "<action>device_info</action></request>";
    // A value cannot open an element of its own.
    QTest::newRow("escaped") << "set_device_name" << QStringList{"device_name", "Hall</device_name><x>&"}
                             << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><request><action>set_device_name"
                                "</action><device_name>Hall&lt;/device_name&gt;&lt;x&gt;&amp;</device_name>"
                                "</request>";
}

void TestBcpDevice::requestDocument()
{
    QFETCH(QString, action);
    QFETCH(QStringList, params);
    QFETCH(QString, document);

    // The UTF-8 copies stay in texts for the whole call because pairs holds raw pointers into
    // their buffers; temporaries made inside the second loop would leave those pointers dangling.
    QList<QByteArray> texts;
    for (const QString &p : params)
        texts << p.toUtf8();
    std::vector<const char *> pairs;
    for (const QByteArray &t : texts)
        pairs.push_back(t.constData());
    // The null pointer ends the name/value list for bcp_request_document.
    pairs.push_back(nullptr);

    // The returned text is compared whole, XML declaration included, and then released with
    // g_free.
    char *built = bcp_request_document(action.toUtf8().constData(), pairs.data());
    QCOMPARE(QString::fromUtf8(built), document);
    g_free(built);
}

// Without their required texts the requests fail before anything is built
// (with a client, tst_bcpclient shows nothing leaves).
void TestBcpDevice::missingArgumentsAreRefused()
{
    // Each call here returns -1 because a required text is null or empty, although the camera jid
    // itself is valid.
    QCOMPARE(bcp_file_remove(k_camera, nullptr), -1);
    QCOMPARE(bcp_file_remove(k_camera, ""), -1);
    // A null in the fourth address slot, or in the first, is enough to refuse the static network
    // settings.
    QCOMPARE(bcp_network_set_static(k_camera, "10.0.0.2", "255.0.0.0", "10.0.0.1", nullptr, nullptr), -1);
    QCOMPARE(bcp_network_set_static(k_camera, nullptr, "255.0.0.0", "10.0.0.1", "10.0.0.1", nullptr), -1);
    // A null third text refuses the password change even though the other two are given.
    QCOMPARE(bcp_password_set(k_camera, "admin", "old", nullptr), -1);
    QCOMPARE(bcp_device_name_set(k_camera, ""), -1);
    // A null camera is refused by the sm_ call as well, not only through the bcp_ wrappers.
    QCOMPARE(sm_device_name_set(nullptr, "Hall"), -1);
}

// Builds a full settings answer with the given name and ip. Its storage holds an sd disk with one
// vfat partition, an internal disk with no partition, and a floppy disk that the parser leaves out
// (see settingsRefreshReplacesStorage).
static QByteArray settingsAnswer(const QByteArray &name, const QByteArray &ip = "192.168.1.64")
{
    return "<?xml version=\"1.0\"?><response><result>OK</result><ip>" + ip + "</ip><mask>255.255.255.0</mask>"
           "<name>" + name + "</name><model>OC-100</model><pppoe>1</pppoe><bcp_version>3</bcp_version>"
           "<status live=\"1\" recording=\"0\" mjpgrelay=\"1\"/><currentviewer>a@b/useragent1</currentviewer>"
           "<storage><disk type=\"sd\" t_size=\"8589934592\"><partition mnt_path=\"/mnt/sd\" fs_type=\"vfat\""
           " t_size=\"8589934592\" f_size=\"5368709120\" cur_dl_path=\"true\"/></disk>"
           "<disk type=\"internal\" t_size=\"1024\"/><disk type=\"floppy\"/></storage></response>";
}

void TestBcpDevice::settingsFillRecordCutAndTerminated()
{
    // 300 bytes is longer than the name field, so the test expects the name cut to the field size
    // less one byte for the terminator.
    const QByteArray longName(300, 'n');
    // The 22-character ip is cut the same way: only its first 15 characters, "10.100.100.100.",
    // are expected to remain, followed by the terminator.
    bcp_content_setting_parse(k_camera, settingsAnswer(longName, "10.100.100.100.100.100").constData());
    // One parsed settings answer raises exactly one SETTING_UPDATE for that camera.
    QCOMPARE(m_events.count(SETTING_UPDATE, k_camera), 1);

    bcp_records_lock();
    const device_info_s *info = sm_find_device_info(k_camera);
    QVERIFY(info != nullptr);
    QCOMPARE(QByteArray(info->name), longName.left(int(sizeof info->name) - 1));
    QCOMPARE(QByteArray(info->ip), QByteArray("10.100.100.100."));
    QCOMPARE(QByteArray(info->model), QByteArray("OC-100"));
    // The currentviewer element lands in stream_viewer_jid, and the live and mjpgrelay attributes
    // of status fill status.live and status.mjpg_relay.
    QCOMPARE(QByteArray(info->stream_viewer_jid), QByteArray("a@b/useragent1"));
    QCOMPARE(info->pppoe, 1);
    QCOMPARE(info->bcp_version, 3);
    QCOMPARE(info->status.live, 1);
    QCOMPARE(info->status.mjpg_relay, 1);
    bcp_records_unlock();
}

// Reduces the camera's storage list to (type, partition count) pairs so that two parses can be
// compared; an unknown camera gives an empty list.
static QVector<QPair<int, int>> storageShape(const char *jid)
{
    QVector<QPair<int, int>> shape; // (type, partitions)
    bcp_records_lock();
    const device_info_s *info = sm_find_device_info(jid);
    for (const storage_info_s *s = info ? info->storage_info : nullptr; s; s = s->next) {
        int partitions = 0;
        for (const partition_info_s *p = s->first_partition; p; p = p->next)
            ++partitions;
        shape.append({int(s->type), partitions});
    }
    bcp_records_unlock();
    return shape;
}

// A second answer describes the same storage; it must not be added to
// the first.
void TestBcpDevice::settingsRefreshReplacesStorage()
{
    // Three disks are sent but only two entries are expected: the floppy disk does not appear, and
    // the sd disk keeps its one partition.
    const QVector<QPair<int, int>> expected{{SD_STORAGE, 1}, {INTERNAL_STORAGE, 0}};
    bcp_content_setting_parse(k_camera, settingsAnswer("Hall").constData());
    QCOMPARE(storageShape(k_camera), expected);
    // Parsing the same answer a second time must leave the same two entries, not four.
    bcp_content_setting_parse(k_camera, settingsAnswer("Hall").constData());
    QCOMPARE(storageShape(k_camera), expected);

    bcp_records_lock();
    const partition_info_s *p = sm_find_device_info(k_camera)->storage_info->first_partition;
    QCOMPARE(QByteArray(p->mnt_path), QByteArray("/mnt/sd"));
    // fs_type "vfat" maps to FAT32_FS. The sizes of 8 GiB and 5 GiB pass 32 bits and are read back
    // as 64-bit values.
    QCOMPARE(int(p->fs_type), int(FAT32_FS));
    QCOMPARE(p->t_size, quint64(8589934592ULL));
    QCOMPARE(p->f_size, quint64(5368709120ULL));
    // cur_dl_path="true" becomes the integer 1.
    QCOMPARE(p->is_cur_dl_path, 1);
    bcp_records_unlock();
}

// Wraps the given file elements in a filelist for path; total_number is always 2, whatever files
// are passed.
static QByteArray fileAnswer(const QByteArray &path, const QByteArray &files)
{
    return "<response><result>OK</result><filelist path=\"" + path + "\" total_number=\"2\">" + files
           + "</filelist></response>";
}

// Two named files and one file element without a name; listing expects only the named two, so the
// nameless one is dropped.
static const QByteArray k_twoFiles = "<file name=\"a.mkv\" type=\"0\" size=\"5000000000\" duration=\"90\" edit_time=\"1700000000\"/>"
                                     "<file name=\"b.mkv\" type=\"1\" size=\"10\" duration=\"1\" edit_time=\"2\"/>"
                                     "<file type=\"0\"/>";

// Renders each of the camera's directories as "path:name,name" in list order; a directory node's
// name is the filelist path.
static QStringList listing(const char *jid)
{
    QStringList out;
    bcp_records_lock();
    const list_head_s *dirs = fm_file_list_get(jid);
    for (const list_item_s *d = dirs->first; d; d = d->next) {
        const auto *dir = static_cast<const file_info_s *>(d->entity);
        QStringList names;
        for (const list_item_s *f = dir->child.first; f; f = f->next)
            names << QString::fromUtf8(static_cast<const file_info_s *>(f->entity)->name);
        out << QString::fromUtf8(dir->name) + QLatin1Char(':') + names.join(QLatin1Char(','));
    }
    bcp_records_unlock();
    return out;
}

void TestBcpDevice::fileListRefreshReplacesDirectory()
{
    // Three answers arrive: /mnt/sd, then /mnt/usb, then /mnt/sd again. The second /mnt/sd
    // replaces the first and now sits after /mnt/usb, holding the same two files rather than four.
    bcp_content_files_parse(k_camera, fileAnswer("/mnt/sd", k_twoFiles).constData());
    bcp_content_files_parse(k_camera, fileAnswer("/mnt/usb", "<file name=\"c.jpg\"/>").constData());
    bcp_content_files_parse(k_camera, fileAnswer("/mnt/sd", k_twoFiles).constData());
    QCOMPARE(listing(k_camera), (QStringList{"/mnt/usb:c.jpg", "/mnt/sd:a.mkv,b.mkv"}));
    // Each parsed answer raises a FILE_UPDATE, the replacement included, and the event text is the
    // directory path.
    QCOMPARE(m_events.count(FILE_UPDATE, k_camera), 3);
    QCOMPARE(m_events.all().last().text, QStringLiteral("/mnt/sd"));
    // Cameras compare without letter case.
    QCOMPARE(listing("100200@ORVANE.test").size(), 2);

    bcp_records_lock();
    // The last directory is /mnt/sd, because the refresh moved it to the end.
    const auto *dir = static_cast<const file_info_s *>(fm_file_list_get(k_camera)->last->entity);
    const auto *a = static_cast<const file_info_s *>(dir->child.first->entity);
    // 5000000000 passes 32 bits, so size must hold it as a 64-bit value; each file also records
    // the path of its directory.
    QCOMPARE(a->size, qint64(5000000000LL));
    QCOMPARE(a->duration, 90);
    QCOMPARE(a->edit_time, 1700000000L);
    QCOMPARE(QByteArray(a->path), QByteArray("/mnt/sd"));
    bcp_records_unlock();
}

void TestBcpDevice::integersOutsideTheirRangeAreDropped()
{
    // Each number here breaks its own bound: type overflows int, the 20-digit size overflows 64
    // bits, and duration has trailing letters. A refused value leaves its field at 0, while the
    // negative edit_time is in range and kept.
    bcp_content_files_parse(k_camera, fileAnswer("/x", "<file name=\"big\" type=\"99999999999\" "
                                                       "size=\"99999999999999999999\" duration=\"12abc\" "
                                                       "edit_time=\"-5\"/>").constData());
    bcp_records_lock();
    const auto *dir = static_cast<const file_info_s *>(fm_file_list_get(k_camera)->first->entity);
    const auto *f = static_cast<const file_info_s *>(dir->child.first->entity);
    QCOMPARE(f->type, 0);
    QCOMPARE(f->size, qint64(0));
    QCOMPARE(f->duration, 0);
    QCOMPARE(f->edit_time, -5L);
    bcp_records_unlock();

    // A settings answer with no other elements still creates the device record. 4294967296 is one
    // past the 32-bit unsigned range and leaves pppoe at 0, while bcp_version 7 is taken.
    bcp_content_setting_parse(k_camera, "<response><result>OK</result><pppoe>4294967296</pppoe>"
                                        "<bcp_version>7</bcp_version></response>");
    bcp_records_lock();
    QCOMPARE(sm_find_device_info(k_camera)->pppoe, 0);
    QCOMPARE(sm_find_device_info(k_camera)->bcp_version, 7);
    bcp_records_unlock();
}

void TestBcpDevice::oversizedAnswerIsRefused()
{
    QByteArray answer = settingsAnswer("Hall");
    // Padding of BCP_DOCUMENT_MAX bytes inside an otherwise valid answer pushes the whole text
    // past that limit.
    answer.insert(answer.indexOf("</response>"), "<pad>" + QByteArray(BCP_DOCUMENT_MAX, 'p') + "</pad>");
    // Through the generic entry point the oversized answer is refused outright: no device record
    // is made and no event is raised.
    onBcpMessageReceived(k_camera, "settings", answer.constData());
    bcp_records_lock();
    QVERIFY(sm_find_device_info(k_camera) == nullptr);
    bcp_records_unlock();
    QCOMPARE(m_events.all().size(), 0);
}

void TestBcpDevice::errorResultIsRaised()
{
    // Six messages yield three events. A files result other than OK is an ERROR_NOTIFY carrying
    // that text, OK with no filelist is an OK_NOTIFY, and a streaming result is passed on as
    // STREAMING_UPDATE with its text. An unknown action, text that is not XML and a null message
    // raise nothing.
    onBcpMessageReceived(k_camera, "files", "<response><result>no such folder</result></response>");
    onBcpMessageReceived(k_camera, "files", "<response><result>OK</result></response>");
    onBcpMessageReceived(k_camera, "streaming", "<response><result>started</result></response>");
    onBcpMessageReceived(k_camera, "weather", "<response><result>OK</result></response>");
    onBcpMessageReceived(k_camera, "files", "not a document");
    onBcpMessageReceived(k_camera, "files", nullptr);
    const QList<BcpEvents::Event> events = m_events.all();
    QCOMPARE(events.size(), 3);
    QCOMPARE(events[0].event, ERROR_NOTIFY);
    QCOMPARE(events[0].text, QStringLiteral("no such folder"));
    QCOMPARE(events[1].event, OK_NOTIFY);
    QCOMPARE(events[2].event, STREAMING_UPDATE);
    QCOMPARE(events[2].text, QStringLiteral("started"));
}

// Lists the resources of a bare jid's connections in the roster's stored order; section keeps the
// text after the first slash.
static QStringList connectionOrder(BcpRoster *roster, const char *jid)
{
    QStringList order;
    const BcpRosterItem *item = bcp_roster_find(roster, jid);
    for (GList *c = item ? item->connections : nullptr; c; c = c->next)
        order << QString::fromUtf8(static_cast<BcpRosterConnection *>(c->data)->jid).section('/', 1);
    return order;
}

void TestBcpDevice::connectionsOrdered()
{
    BcpRoster *roster = bcp_roster_new();
    // (resource, priority, show, updated)
    bcp_roster_connection_up(roster, "u@d/old-away", BCP_SHOW_AWAY, nullptr, 5, 100);
    // Expected order: higher priority first (high, at 9); at equal priority 5, available before
    // away; between the two away connections the later time, 200 over 100, comes first.
    bcp_roster_connection_up(roster, "u@d/high", BCP_SHOW_EXTENDED_AWAY, nullptr, 9, 50);
    bcp_roster_connection_up(roster, "u@d/available", BCP_SHOW_AVAILABLE, nullptr, 5, 10);
    bcp_roster_connection_up(roster, "u@d/new-away", BCP_SHOW_AWAY, nullptr, 5, 200);
    QCOMPARE(connectionOrder(roster, "u@d"), (QStringList{"high", "available", "new-away", "old-away"}));
    // An update moves a connection to its new place.
    QVERIFY(!bcp_roster_connection_up(roster, "u@d/old-away", BCP_SHOW_AVAILABLE, "back", 10, 300));
    // Raising old-away to priority 10 moves it to the front. Updating a known connection returns
    // false, while adding a new one returns true, as the next test shows.
    QCOMPARE(connectionOrder(roster, "u@d"), (QStringList{"old-away", "high", "available", "new-away"}));
    bcp_roster_free(roster);
}

void TestBcpDevice::unavailableDropsOnlyThatConnection()
{
    BcpRoster *roster = bcp_roster_new();
    // Setting a new item returns false here; with a null group the item gets the group "Unsorted",
    // checked below.
    QVERIFY(!bcp_roster_set_item(roster, "u@d", "Uncle", "both", nullptr, nullptr));
    QVERIFY(bcp_roster_connection_up(roster, "u@d/useragent1", BCP_SHOW_AVAILABLE, nullptr, 0, 1));
    // The bare jid matches without regard to letter case, so U@D joins the same item as its second
    // connection.
    QVERIFY(bcp_roster_connection_up(roster, "U@D/useragent2", BCP_SHOW_AVAILABLE, nullptr, 0, 2));
    // Dropping a connection returns true and leaves the other one in place; dropping the same
    // connection again returns false.
    QVERIFY(bcp_roster_connection_down(roster, "u@d/useragent1"));
    QCOMPARE(connectionOrder(roster, "u@d"), QStringList{"useragent2"});
    QVERIFY(bcp_roster_connection_down(roster, "u@d/useragent2"));
    QVERIFY(!bcp_roster_connection_down(roster, "u@d/useragent2"));
    // After its last connection goes, the item stays in the roster, offline, with its name and
    // group kept.
    const BcpRosterItem *item = bcp_roster_find(roster, "u@d");
    QVERIFY(item != nullptr);
    QVERIFY(!item->online);
    QCOMPARE(QByteArray(item->name), QByteArray("Uncle"));
    QCOMPARE(QByteArray(static_cast<const char *>(item->groups->data)), QByteArray("Unsorted"));
    // Only a resource starting with useragent counts as a viewer client; the same text before the
    // at sign does not.
    QVERIFY(bcp_is_viewer_client("u@d/useragent_x"));
    QVERIFY(!bcp_is_viewer_client("u@d/Home"));
    QVERIFY(!bcp_is_viewer_client("useragent@d"));
    bcp_roster_free(roster);
}

QTEST_GUILESS_MAIN(TestBcpDevice)
#include "tst_bcpdevice.moc"
