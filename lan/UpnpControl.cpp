// GLib's headers name struct fields "signals": they come before Qt's.
#include <libgupnp/gupnp.h>

#include "UpnpControl.h"

#include "BoundedGet.h"
#include "ServiceConfig.h"

#include <QDebug>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QVector>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// Only devices whose root description carries exactly this friendlyName are kept; any other
// device's location is remembered as not to be read again.
const QString UpnpControl::k_friendlyName = QStringLiteral("Zelmor");

namespace {

// parseActions() keeps only actions with these names, so invoke() can reach no other action of a
// service.
const char *const k_actionNames[] = {"Reset", "ResetWifiCfg", "GetPassword", "Seek"};
// How long a device that said bye-bye has to announce itself again.
constexpr int k_byeByeGraceMs = 2000;
// Every read from a device (description, action list, action answer)
// ends within this, whatever the device does.
constexpr int k_fetchTimeoutMs = 10000;
// Locations not read again (refused, or another maker's device); the
// record is dropped whole when it grows past this many.
constexpr int k_rememberedLimit = 256;

// The LAN addresses a camera may be reached at: RFC 1918, link-local, loopback.
bool isLanAddress(const QHostAddress &a)
{
    if (a.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    return a.isLoopback() || a.isInSubnet(QHostAddress(QStringLiteral("10.0.0.0")), 8)
           || a.isInSubnet(QHostAddress(QStringLiteral("172.16.0.0")), 12)
           || a.isInSubnet(QHostAddress(QStringLiteral("192.168.0.0")), 16)
           || a.isInSubnet(QHostAddress(QStringLiteral("169.254.0.0")), 16);
}

// What the control point needs of a device description.
struct Description
{
    // One service's type and its two addresses, already resolved against the description's
    // location.
    struct Service
    {
        QString type;
        QUrl control;
        QUrl scpd;
    };
    QString friendlyName;
    QString serial;
    QVector<Service> services;
};

// Reads the root device's name and serial and every service (of embedded
// devices too), with their addresses resolved against the location.
Description parseDescription(const QByteArray &body, const QUrl &location)
{
    // path is the stack of open element names. For the root device's own fields it reads root,
    // device, field, so names of embedded devices, one level deeper, are not taken.
    Description out;
    QXmlStreamReader xml(body);
    QStringList path;
    // Collects the fields of the service element being read; the service is appended to services
    // at its end tag.
    Description::Service service;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            path << xml.name().toString();
            const QString name = path.last();
            const bool rootDevice = path.size() == 3 && path.at(0) == QLatin1String("root")
                                    && path.at(1) == QLatin1String("device");
            if (name == QLatin1String("service")) {
                service = {};
            } else if (path.size() >= 2 && path.at(path.size() - 2) == QLatin1String("service")) {
                const QString text = xml.readElementText().trimmed();
                path.removeLast();
                if (name == QLatin1String("serviceType"))
                    service.type = text;
                else if (name == QLatin1String("controlURL"))
                    service.control = location.resolved(QUrl(text));
                else if (name == QLatin1String("SCPDURL"))
                    service.scpd = location.resolved(QUrl(text));
            } else if (rootDevice && (name == QLatin1String("friendlyName") || name == QLatin1String("serialNumber"))) {
                (name == QLatin1String("friendlyName") ? out.friendlyName : out.serial) = xml.readElementText();
                // Popped for the same reason: the text read took the end tag.
                path.removeLast();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Every other end tag pops its own name, and the end of a service adds the collected
            // service.
            if (path.last() == QLatin1String("service"))
                out.services << service;
            path.removeLast();
        }
    }
    return out;
}

// The actions of a service's action list that the control point uses,
// with their argument names by direction.
struct ActionArguments
{
    QStringList in;
    QStringList out;
};
QHash<QString, ActionArguments> parseActions(const QByteArray &body)
{
    // name is taken as the argument's name inside an argument element, else as the action's name.
    QHash<QString, ActionArguments> out;
    QXmlStreamReader xml(body);
    QString actionName;
    ActionArguments arguments;
    QString argumentName;
    QString direction;
    bool inArgument = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        const QString name = xml.name().toString();
        if (token == QXmlStreamReader::StartElement) {
            if (name == QLatin1String("action")) {
                actionName.clear();
                arguments = {};
            } else if (name == QLatin1String("argument")) {
                inArgument = true;
                argumentName.clear();
                direction.clear();
            } else if (name == QLatin1String("name")) {
                (inArgument ? argumentName : actionName) = xml.readElementText().trimmed();
            } else if (name == QLatin1String("direction")) {
                direction = xml.readElementText().trimmed();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (name == QLatin1String("argument")) {
                // Any direction other than "out", a missing one included, counts as an input. Each
                // list keeps the document's order of arguments, which invoke() follows.
                inArgument = false;
                (direction == QLatin1String("out") ? arguments.out : arguments.in) << argumentName;
            } else if (name == QLatin1String("action")) {
                // An action is kept only when its name is one of k_actionNames; a later action
                // with the same name replaces the earlier one.
                for (const char *wanted : k_actionNames)
                    if (actionName == QLatin1String(wanted))
                        out.insert(actionName, arguments);
            }
        }
    }
    return out;
}

} // namespace

struct UpnpControl::Impl
{
    // What invoke() needs of one action: the service type for the SOAP namespace and header, the
    // control address, and the argument names by direction.
    struct Action
    {
        QString serviceType;
        QUrl control;
        QStringList in;
        QStringList out;
    };
    struct Device
    {
        QString udn;
        QString serial;
        QString location;
        QHostAddress host;
        QHash<QString, Action> actions;
        int pending = 0; // description and action lists still being read
        // Set once every read has ended; only kept devices are listed, looked up or invoked.
        bool kept = false;
        bool leaving = false; // said bye-bye; forgotten unless it announces itself again
    };

    UpnpControl *q;
    QHostAddress interfaceAddress;
    GUPnPContextManager *manager = nullptr;
    QVector<GUPnPContext *> contexts;           // own references
    QVector<GSSDPResourceBrowser *> browsers;   // own references
    QNetworkAccessManager net;
    QHash<QString, QHostAddress> sourceOfLocation; // from the SSDP messages
    QSet<QString> notRead;                         // locations not to be read again
    QHash<QString, Device> devices;                // by UDN
    QString current;                               // UDN of the camera last looked up
    QTimer searchWindow;                           // the first answers to the search are due

    explicit Impl(UpnpControl *owner) : q(owner)
    {
        // Reads go straight to the device's LAN address, never through a configured proxy.
        net.setProxy(QNetworkProxy::NoProxy);
        searchWindow.setSingleShot(true);
        // A single shot, started again by each new context; settleSearch() runs when it elapses.
        searchWindow.setInterval(ServiceConfig::lanSearchMs());
        QObject::connect(&searchWindow, &QTimer::timeout, q, [this] { settleSearch(); });
    }

    ~Impl()
    {
        // No answer arrives for a control point that is gone.
        for (QNetworkReply *reply : net.findChildren<QNetworkReply *>())
            reply->disconnect();
        // The handlers were connected with this Impl as their data, so they are removed before the
        // references held here are dropped.
        for (GSSDPResourceBrowser *b : browsers) {
            g_signal_handlers_disconnect_by_data(b, this);
            g_object_unref(b);
        }
        for (GUPnPContext *c : contexts) {
            g_signal_handlers_disconnect_by_data(c, this);
            g_object_unref(c);
        }
        if (manager) {
            g_signal_handlers_disconnect_by_data(manager, this);
            g_object_unref(manager);
        }
    }

    // The search counts as running while the window is open or any device is still being read; a
    // refused or forgotten device no longer counts.
    bool searching() const
    {
        if (searchWindow.isActive())
            return true;
        for (const Device &d : devices)
            if (!d.kept)
                return true;
        return false;
    }

    void settleSearch()
    {
        // May emit more than once: whenever the window or the last pending read ends with nothing
        // else outstanding.
        if (!searching())
            emit q->searchSettled();
    }

    // SSDP only: the description is read here, bounded, and only from the
    // address that announced it.
    void addContext(GUPnPContext *context)
    {
        // The list holds its own reference, because the caller's may be dropped right after, as
        // init_control_point() does.
        g_object_ref(context);
        contexts.append(context);
        // Connected before the browser's own handler: the source is known
        // when the browser reports the resource.
        g_signal_connect(context, "message-received", G_CALLBACK(onMessage), this);
        // Browses for root devices only; each one found is reported by USN with its locations.
        GSSDPResourceBrowser *browser = gssdp_resource_browser_new(GSSDP_CLIENT(context), "upnp:rootdevice");
        browsers.append(browser);
        g_signal_connect(browser, "resource-available", G_CALLBACK(onAvailable), this);
        g_signal_connect(browser, "resource-unavailable", G_CALLBACK(onUnavailable), this);
        gssdp_resource_browser_set_active(browser, TRUE);
        // Each new network context restarts the window, giving its first answers time to come in.
        searchWindow.start();
    }

    static void onContextAvailable(GUPnPContextManager *, GUPnPContext *context, gpointer self)
    {
        static_cast<Impl *>(self)->addContext(context);
    }

    // Every SSDP answer and announcement: which host a location came from.
    static void onMessage(GSSDPClient *, const gchar *fromIp, guint, gint, SoupMessageHeaders *headers, gpointer self)
    {
        const char *location = soup_message_headers_get_one(headers, "Location");
        if (!location || !fromIp)
            return;
        auto &sources = static_cast<Impl *>(self)->sourceOfLocation;
        // Bounded like notRead. At 256 entries the whole map is dropped, and a location announced
        // before that must be heard again before it passes consider().
        if (sources.size() >= k_rememberedLimit)
            sources.clear();
        sources.insert(QString::fromUtf8(location), QHostAddress(QString::fromUtf8(fromIp)));
    }

    static QString udnOf(const gchar *usn)
    {
        // A USN such as "uuid:abc::upnp:rootdevice" gives the UDN "uuid:abc"; one without "::" is
        // taken whole.
        return QString::fromUtf8(usn).section(QStringLiteral("::"), 0, 0);
    }

    static void onAvailable(GSSDPResourceBrowser *, const gchar *usn, GList *locations, gpointer self)
    {
        // Only the first location is considered.
        if (locations && locations->data)
            static_cast<Impl *>(self)->consider(udnOf(usn), QString::fromUtf8(static_cast<const char *>(locations->data)));
    }

    static void onUnavailable(GSSDPResourceBrowser *, const gchar *usn, gpointer self)
    {
        static_cast<Impl *>(self)->leave(udnOf(usn));
    }

    // A device that says bye-bye and at once announces itself again (as
    // GSSDP does when it starts) stays; one that stays away is forgotten.
    void leave(const QString &udn)
    {
        auto it = devices.find(udn);
        if (it == devices.end())
            return;
        // Example: a bye-bye at time 0 followed by an announcement at 1500 ms clears leaving in
        // consider(), so the check at 2000 ms keeps the device. Without that announcement the
        // device is forgotten.
        it->leaving = true;
        QTimer::singleShot(k_byeByeGraceMs, q, [this, udn] {
            auto it = devices.find(udn);
            if (it != devices.end() && it->leaving)
                forget(udn);
        });
    }

    void remember(const QString &location)
    {
        // Cleared whole when full, so a refused location may be read again once 256 others have
        // been recorded.
        if (notRead.size() >= k_rememberedLimit)
            notRead.clear();
        notRead.insert(location);
    }

    void refuse(const QString &location, const QString &reason)
    {
        qWarning() << "UpnpControl: device at" << location << "refused:" << reason;
        remember(location);
        emit q->deviceRefused(location, reason);
    }

    void consider(const QString &udn, const QString &location)
    {
        auto known = devices.find(udn);
        // A known UDN is not read again, whatever location it now gives.
        if (known != devices.end()) {
            known->leaving = false; // back within the grace
            return;
        }
        if (notRead.contains(location))
            return;
        const QUrl url(location);
        // A host name gives a null address, which is not IPv4, so only literal IPv4 locations
        // pass.
        const QHostAddress host(url.host());
        if (url.scheme() != QLatin1String("http") || host.protocol() != QAbstractSocket::IPv4Protocol) {
            refuse(location, QStringLiteral("the location is not http on an IPv4 address"));
            return;
        }
        if (!sourceOfLocation.contains(location) || sourceOfLocation.value(location) != host) {
            refuse(location, QStringLiteral("the location is on another host than the SSDP message"));
            return;
        }
        if (!isLanAddress(host)) {
            refuse(location, QStringLiteral("the location is not on a private, link-local or loopback network"));
            return;
        }
        Device device;
        device.udn = udn;
        device.host = host;
        device.location = location;
        // Inserted before the read, so searching() stays true and a repeated announcement is not
        // read twice; a pending count of 1 stands for the description itself.
        device.pending = 1;
        devices.insert(udn, device);
        fetch(url, [this, udn, url](const QByteArray &body, const QString &readFault) {
            // The device may have been forgotten while its description was read, after a bye-bye
            // for example; its answer is then dropped.
            if (!devices.contains(udn))
                return;
            // Only a body that arrived whole is checked for a document type and for
            // well-formedness.
            QString fault = readFault.isEmpty() ? UpnpControl::descriptionFault(body) : QStringLiteral("the description could not be read: ") + readFault;
            if (!fault.isEmpty()) {
                refuse(url.toString(), fault);
                // Not announced, because the device was never kept.
                forget(udn, false);
                return;
            }
            described(udn, parseDescription(body, url));
        });
    }

    void fetch(const QUrl &url, std::function<void(const QByteArray &, const QString &)> done)
    {
        // A GET, since the body is null, bounded in size and time. q is the context, so nothing is
        // called back once the control point is destroyed; the HTTP status is already part of the
        // fault.
        boundedRequest(net, QNetworkRequest(url), QByteArray(), UpnpControl::k_descriptionLimit, k_fetchTimeoutMs, q,
                       [done](const QByteArray &body, const QString &fault, int) { done(body, fault); });
    }

    void described(const QString &udn, const Description &description)
    {
        // The entry exists: the caller checked devices.contains() just before.
        Device &device = devices[udn];
        if (description.friendlyName != k_friendlyName) {
            // Another maker's device: not read again while it keeps announcing.
            remember(device.location);
            forget(udn, false);
            return;
        }
        device.serial = description.serial;
        // Each usable service adds one pending read. Example: two usable services take pending
        // from 1 to 3, the settle below brings it to 2, and each list read lowers it, the last to
        // 0, which keeps the device. With no usable service the device is kept at once, with no
        // actions.
        for (const Description::Service &service : description.services) {
            // Actions are invoked on, and lists read from, the device's own address only.
            if (service.control.scheme() != QLatin1String("http") || QHostAddress(service.control.host()) != device.host
                || service.scpd.scheme() != QLatin1String("http") || QHostAddress(service.scpd.host()) != device.host)
                continue;
            ++device.pending;
            fetch(service.scpd, [this, udn, service](const QByteArray &body, const QString &readFault) {
                auto it = devices.find(udn);
                if (it == devices.end())
                    return;
                // A list that cannot be read only costs its actions: the device is still settled
                // and kept.
                const QString fault = readFault.isEmpty() ? UpnpControl::descriptionFault(body) : readFault;
                if (fault.isEmpty()) {
                    const QHash<QString, ActionArguments> found = parseActions(body);
                    // Actions found in several lists are inserted by name, so a later list's
                    // action replaces an earlier one.
                    for (auto a = found.cbegin(); a != found.cend(); ++a)
                        it->actions.insert(a.key(), Action{service.type, service.control, a->in, a->out});
                } else {
                    qWarning() << "UpnpControl: actions of" << udn << "at" << service.scpd.toString() << "not read:" << fault;
                }
                settle(udn);
            });
        }
        settle(udn);
    }

    // One of the device's reads is done; the last one keeps it.
    void settle(const QString &udn)
    {
        auto it = devices.find(udn);
        // A forgotten device settles nothing; pending counts down once per finished read.
        if (it == devices.end() || --it->pending > 0)
            return;
        it->kept = true;
        // The serial is the key lookUp() matches a camera JID against.
        emit q->deviceKept(it->serial);
        settleSearch();
    }

    void forget(const QString &udn, bool announce = true)
    {
        auto it = devices.find(udn);
        if (it == devices.end())
            return;
        const QString serial = it->serial;
        const bool wasKept = it->kept;
        devices.erase(it);
        // The camera stays the current one by its UDN: a camera that says
        // bye-bye and at once announces itself again (as GSSDP does at
        // start) keeps answering the calls made before.
        if (udn == current) {
            q->m_lanAddress.clear();
            q->m_password.clear();
        }
        // Only a kept device that is not dropped silently is announced as gone.
        if (announce && wasKept)
            emit q->deviceForgotten(serial);
        // A device still being read held the search open, so dropping it may settle the search.
        if (!wasKept)
            settleSearch();
    }

    const Device *currentDevice() const
    {
        auto it = devices.constFind(current);
        // A current UDN whose device is gone or still being read counts as none.
        return it == devices.constEnd() || !it->kept ? nullptr : &*it;
    }

    // The values of the answer's elements named as the action's outputs,
    // in their order; the text of a UPnP error otherwise.
    static QStringList parseAnswer(const QByteArray &body, const QStringList &outputs, QString *upnpError)
    {
        // Elements are matched by local name at any depth; a name seen twice keeps its last text.
        QHash<QString, QString> found;
        QXmlStreamReader xml(body);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QString name = xml.name().toString();
            if (outputs.contains(name) || name == QLatin1String("errorCode") || name == QLatin1String("errorDescription"))
                found.insert(name, xml.readElementText());
        }
        // The error reads as code and description, e.g. "401 Invalid Action".
        if (found.contains(QStringLiteral("errorCode")))
            *upnpError = found.value(QStringLiteral("errorCode")) + QLatin1Char(' ')
                         + found.value(QStringLiteral("errorDescription"));
        QStringList values;
        // One value per declared output, empty when the answer lacks it, so values always matches
        // outputs in size.
        for (const QString &o : outputs)
            values << found.value(o);
        return values;
    }
};

QString UpnpControl::descriptionFault(const QByteArray &body)
{
    // Any document type declaration refuses the body, so no DTD is ever processed; the rest only
    // needs to parse.
    QXmlStreamReader xml(body);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::DTD)
            return QStringLiteral("the description declares a document type");
    }
    if (xml.hasError())
        return QStringLiteral("the description is not well formed: ") + xml.errorString();
    return QString();
}

// A null interface address means every interface, found through the context manager.
UpnpControl::UpnpControl(QObject *parent) : UpnpControl(QHostAddress(), parent) {}

UpnpControl::UpnpControl(const QHostAddress &interfaceAddress, QObject *parent)
    : QObject(parent), d(std::make_unique<Impl>(this))
{
    d->interfaceAddress = interfaceAddress;
    // Searching from the start: a view that starts at once waits for it.
    d->searchWindow.start();
    // GUPnP is set up from the event loop, after the constructor has returned, so callers can
    // connect their signals first.
    QTimer::singleShot(0, this, &UpnpControl::init_control_point);
}

UpnpControl::~UpnpControl() = default;

void UpnpControl::init_control_point()
{
    // Runs once: a second call finds the manager or a context and returns.
    if (d->manager || !d->contexts.isEmpty())
        return;
    if (d->interfaceAddress.isNull()) {
        // IPv4 only; contexts arrive later through context-available, one per network found.
        d->manager = gupnp_context_manager_create_full(GSSDP_UDA_VERSION_1_0, G_SOCKET_FAMILY_IPV4, 0);
        g_signal_connect(d->manager, "context-available", G_CALLBACK(Impl::onContextAvailable), d.get());
        return;
    }
    GInetAddress *address = g_inet_address_new_from_string(d->interfaceAddress.toString().toUtf8().constData());
    GError *error = nullptr;
    GUPnPContext *context = gupnp_context_new_for_address(address, 0, GSSDP_UDA_VERSION_1_0, &error);
    g_object_unref(address);
    if (!context) {
        // Nothing is searched then; searching() stays true only until the window elapses.
        qWarning() << "UpnpControl: no UPnP on" << d->interfaceAddress.toString() << ":" << error->message;
        g_error_free(error);
        return;
    }
    d->addContext(context);
    // addContext() took its own reference, so the creation reference is dropped here.
    g_object_unref(context);
}

bool UpnpControl::searching() const
{
    return d->searching();
}

bool UpnpControl::lookUp(const QString &cameraJid)
{
    // A JID without "@" is compared whole.
    const QString serial = cameraJid.section(QLatin1Char('@'), 0, 0);
    // The serial is the part before "@": "ABC123@host" gives "ABC123".
    for (const Impl::Device &device : qAsConst(d->devices)) {
        if (!device.kept || device.serial != serial)
            continue;
        // A different camera's password must not be offered for this one, so it is cleared on a
        // switch, while the same camera keeps it.
        if (device.udn != d->current)
            m_password.clear();
        d->current = device.udn;
        m_lanAddress = device.host.toString();
        return true;
    }
    // When nothing matches, the current camera and its address are left as they were.
    return false;
}

QStringList UpnpControl::actions() const
{
    const Impl::Device *device = d->currentDevice();
    // QHash keys come in no set order.
    return device ? QStringList(device->actions.keys()) : QStringList();
}

QStringList UpnpControl::serials() const
{
    QStringList out;
    for (const Impl::Device &device : qAsConst(d->devices)) {
        if (device.kept)
            out << device.serial;
    }
    out.sort();
    return out;
}

bool UpnpControl::invoke(const QString &name, const QStringList &values)
{
    const Impl::Device *device = d->currentDevice();
    // Returns false, with no request and no signal, when no kept camera is current or the camera
    // lacks the action.
    if (!device || !device->actions.contains(name))
        return false;
    const Impl::Action action = device->actions.value(name);
    // Declared inputs in order; those not given are instance numbers, 0.
    QByteArray envelope;
    QXmlStreamWriter xml(&envelope);
    xml.writeStartDocument();
    xml.writeNamespace(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"), QStringLiteral("s"));
    xml.writeStartElement(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"), QStringLiteral("Envelope"));
    xml.writeAttribute(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"), QStringLiteral("encodingStyle"),
                       QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/"));
    xml.writeStartElement(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"), QStringLiteral("Body"));
    xml.writeNamespace(action.serviceType, QStringLiteral("u"));
    xml.writeStartElement(action.serviceType, name);
    // Example: Seek with values {"0", position} fills the first two declared inputs, and a third
    // declared input would be sent as 0.
    for (int i = 0; i < action.in.size(); ++i)
        xml.writeTextElement(action.in.at(i), i < values.size() ? values.at(i) : QStringLiteral("0"));
    // Closes every element still open: the action, Body and Envelope.
    xml.writeEndDocument();

    QNetworkRequest request(action.control);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/xml; charset=\"utf-8\""));
    // The header is the quoted service type and action name joined by "#".
    request.setRawHeader("SOAPACTION", '"' + (action.serviceType + QLatin1Char('#') + name).toUtf8() + '"');
    const QString udn = device->udn;
    const QStringList outputs = action.out;
    // A POST, because the envelope is not null; the answer is bounded like a description.
    boundedRequest(d->net, request, envelope, k_descriptionLimit, k_fetchTimeoutMs, this,
                   [this, udn, name, outputs](const QByteArray &body, const QString &readFault, int) {
                       QString upnpError;
                       const QStringList values = Impl::parseAnswer(body, outputs, &upnpError);
                       // A UPnP error found in the body replaces the read fault, such as the
                       // non-2xx status that comes with it.
                       const QString fault = upnpError.isEmpty() ? readFault : upnpError;
                       if (!fault.isEmpty()) {
                           qWarning() << "UpnpControl:" << name << "failed:" << fault;
                           emit actionFinished(name, false, fault);
                           return;
                       }
                       // The password is handed on, never written to the log.
                       if (name == QLatin1String("GetPassword") && udn == d->current && !values.isEmpty()) {
                           // Kept only when the answer is for the camera still current, so a
                           // lookUp() of another camera in the meantime drops it. The first
                           // declared output is taken as the password.
                           m_password = values.first();
                           emit sig_password(m_password);
                       }
                       emit actionFinished(name, true, QString());
                   });
    return true;
}

bool UpnpControl::requestPassword()
{
    // No values are given, so every declared input is sent as 0.
    return invoke(QStringLiteral("GetPassword"), {});
}

bool UpnpControl::resetWifi()
{
    // Reset and the other actions go through invoke() the same way: false when the current camera
    // does not offer the action.
    return invoke(QStringLiteral("ResetWifiCfg"), {QStringLiteral("0")});
}

bool UpnpControl::seek(const QString &position)
{
    return invoke(QStringLiteral("Seek"), {QStringLiteral("0"), position});
}
