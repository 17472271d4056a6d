// GLib's headers name struct fields "signals": they come before Qt's.
#include <libgupnp/gupnp.h>

#include "UpnpControl.h"

#include <QDebug>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVector>
#include <QXmlStreamReader>

const QString UpnpControl::k_friendlyName = QStringLiteral("Zelmor");

namespace {

const char *const k_actionNames[] = {"Reset", "ResetWifiCfg", "GetPassword", "Seek"};
// How long a device that said bye-bye has to announce itself again.
constexpr int k_byeByeGraceMs = 2000;

QString takeString(char *text)
{
    const QString s = QString::fromUtf8(text);
    g_free(text);
    return s;
}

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

} // namespace

struct UpnpControl::Impl
{
    struct Action
    {
        GUPnPServiceProxy *service = nullptr; // reference held by Device::services
        QStringList in;
        QStringList out;
    };
    struct Device
    {
        QString udn;
        QString serial;
        QHostAddress host;
        GUPnPDeviceProxy *proxy = nullptr;    // own reference
        QVector<GUPnPServiceInfo *> services; // own references
        QHash<QString, Action> actions;
        int pending = 0;    // description check and service introspections still open
        bool kept = false;
        bool leaving = false; // said bye-bye; forgotten unless it announces itself again
    };
    // One asynchronous call's context; the control point may be gone when
    // GLib finishes it (the cancellable was then cancelled).
    struct Call
    {
        QPointer<UpnpControl> owner;
        QString udn;
        QString action;
        QStringList out;
        GUPnPServiceProxyAction *op = nullptr;
    };

    UpnpControl *q;
    QHostAddress interfaceAddress;
    GUPnPContextManager *manager = nullptr;
    QVector<GUPnPContext *> contexts;          // own references
    QVector<GUPnPControlPoint *> controlPoints; // own references
    GCancellable *cancel = g_cancellable_new();
    QNetworkAccessManager net;
    QHash<QString, QHostAddress> sourceOfLocation; // from the SSDP messages
    QHash<QString, Device> devices;                // by UDN
    QString current;                               // UDN of the camera last looked up

    explicit Impl(UpnpControl *owner) : q(owner) { net.setProxy(QNetworkProxy::NoProxy); }

    ~Impl()
    {
        g_cancellable_cancel(cancel);
        for (GUPnPControlPoint *cp : controlPoints) {
            g_signal_handlers_disconnect_by_data(cp, this);
            g_object_unref(cp);
        }
        for (GUPnPContext *c : contexts) {
            g_signal_handlers_disconnect_by_data(c, this);
            g_object_unref(c);
        }
        if (manager) {
            g_signal_handlers_disconnect_by_data(manager, this);
            g_object_unref(manager);
        }
        for (Device &d : devices)
            release(d);
        g_object_unref(cancel);
    }

    static void release(Device &d)
    {
        for (GUPnPServiceInfo *s : d.services)
            g_object_unref(s);
        d.services.clear();
        if (d.proxy)
            g_object_unref(d.proxy);
        d.proxy = nullptr;
    }

    void addContext(GUPnPContext *context)
    {
        g_object_ref(context);
        contexts.append(context);
        g_signal_connect(context, "message-received", G_CALLBACK(onMessage), this);
        GUPnPControlPoint *cp = gupnp_control_point_new(context, "upnp:rootdevice");
        controlPoints.append(cp);
        g_signal_connect(cp, "device-proxy-available", G_CALLBACK(onAvailable), this);
        g_signal_connect(cp, "device-proxy-unavailable", G_CALLBACK(onUnavailable), this);
        if (manager)
            gupnp_context_manager_manage_control_point(manager, cp);
        else
            gssdp_resource_browser_set_active(GSSDP_RESOURCE_BROWSER(cp), TRUE);
    }

    static void onContextAvailable(GUPnPContextManager *, GUPnPContext *context, gpointer self)
    {
        static_cast<Impl *>(self)->addContext(context);
    }

    // Every SSDP answer and announcement: which host a location came from.
    static void onMessage(GSSDPClient *, const gchar *fromIp, guint, gint, SoupMessageHeaders *headers, gpointer self)
    {
        const char *location = soup_message_headers_get_one(headers, "Location");
        if (location && fromIp)
            static_cast<Impl *>(self)->sourceOfLocation.insert(QString::fromUtf8(location),
                                                               QHostAddress(QString::fromUtf8(fromIp)));
    }

    static void onAvailable(GUPnPControlPoint *, GUPnPDeviceProxy *proxy, gpointer self)
    {
        static_cast<Impl *>(self)->consider(proxy);
    }

    static void onUnavailable(GUPnPControlPoint *, GUPnPDeviceProxy *proxy, gpointer self)
    {
        static_cast<Impl *>(self)->leave(QString::fromUtf8(gupnp_device_info_get_udn(GUPNP_DEVICE_INFO(proxy))));
    }

    // A device that says bye-bye and at once announces itself again (as
    // GSSDP does when it starts) stays; one that stays away is forgotten.
    void leave(const QString &udn)
    {
        auto it = devices.find(udn);
        if (it == devices.end())
            return;
        it->leaving = true;
        QTimer::singleShot(k_byeByeGraceMs, q, [this, udn] {
            auto it = devices.find(udn);
            if (it != devices.end() && it->leaving)
                forget(udn);
        });
    }

    void refuse(const QString &location, const QString &reason)
    {
        qWarning() << "UpnpControl: device at" << location << "refused:" << reason;
        emit q->deviceRefused(location, reason);
    }

    void consider(GUPnPDeviceProxy *proxy)
    {
        GUPnPDeviceInfo *info = GUPNP_DEVICE_INFO(proxy);
        const QString udn = QString::fromUtf8(gupnp_device_info_get_udn(info));
        auto known = devices.find(udn);
        if (known != devices.end()) {
            known->leaving = false; // back within the grace
            return;
        }
        if (takeString(gupnp_device_info_get_friendly_name(info)) != k_friendlyName)
            return; // another maker's device
        const QString location = QString::fromUtf8(gupnp_device_info_get_location(info));
        const QUrl url(location);
        const QHostAddress host(url.host());
        if (url.scheme() != QLatin1String("http") || host.isNull()) {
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
        device.serial = takeString(gupnp_device_info_get_serial_number(info));
        device.host = host;
        device.proxy = GUPNP_DEVICE_PROXY(g_object_ref(proxy));
        device.pending = 1;
        GList *services = gupnp_device_info_list_services(info);
        for (GList *s = services; s; s = s->next) {
            device.services.append(GUPNP_SERVICE_INFO(s->data)); // the list's reference
            ++device.pending;
        }
        g_list_free(services);
        devices.insert(udn, device);
        checkDescription(udn, url);
        for (GUPnPServiceInfo *s : devices[udn].services)
            gupnp_service_info_introspect_async(s, cancel, onIntrospected, new Call{q, udn, {}, {}, nullptr});
    }

    // GUPnP read the description already; this reads it again, bounded,
    // so that a device with an oversized or DTD-bearing one is not kept.
    void checkDescription(const QString &udn, const QUrl &url)
    {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *reply = net.get(request);
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
            if (received > k_descriptionLimit)
                reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::finished, q, [this, reply, udn, url] {
            reply->deleteLater();
            QString fault;
            const QByteArray body = reply->readAll();
            if (reply->bytesAvailable() > 0 || body.size() > k_descriptionLimit
                || reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > k_descriptionLimit)
                fault = QStringLiteral("the description is larger than 64 KiB");
            else if (reply->error() != QNetworkReply::NoError)
                fault = QStringLiteral("the description could not be read: ") + reply->errorString();
            else
                fault = UpnpControl::descriptionFault(body);
            if (!fault.isEmpty()) {
                refuse(url.toString(), fault);
                forget(udn, false);
                return;
            }
            settle(udn);
        });
    }

    static void onIntrospected(GObject *source, GAsyncResult *result, gpointer data)
    {
        std::unique_ptr<Call> call(static_cast<Call *>(data));
        GError *error = nullptr;
        GUPnPServiceIntrospection *intro =
            gupnp_service_info_introspect_finish(GUPNP_SERVICE_INFO(source), result, &error);
        if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
            g_error_free(error);
            return;
        }
        if (!call->owner) {
            g_clear_error(&error);
            if (intro)
                g_object_unref(intro);
            return;
        }
        Impl *d = call->owner->d.get();
        auto it = d->devices.find(call->udn);
        if (it != d->devices.end() && intro) {
            for (const char *name : k_actionNames) {
                const GUPnPServiceActionInfo *a = gupnp_service_introspection_get_action(intro, name);
                if (!a)
                    continue;
                Action action;
                action.service = GUPNP_SERVICE_PROXY(source);
                for (GList *l = a->arguments; l; l = l->next) {
                    const auto *arg = static_cast<GUPnPServiceActionArgInfo *>(l->data);
                    (arg->direction == GUPNP_SERVICE_ACTION_ARG_DIRECTION_IN ? action.in : action.out)
                        << QString::fromUtf8(arg->name);
                }
                it->actions.insert(QString::fromUtf8(name), action);
            }
        }
        if (error) {
            qWarning() << "UpnpControl: service of" << call->udn << "not read:" << error->message;
            g_error_free(error);
        }
        if (intro)
            g_object_unref(intro);
        d->settle(call->udn);
    }

    // One of the device's checks is done; the last one keeps it.
    void settle(const QString &udn)
    {
        auto it = devices.find(udn);
        if (it == devices.end() || --it->pending > 0)
            return;
        it->kept = true;
        emit q->deviceKept(it->serial);
    }

    void forget(const QString &udn, bool announce = true)
    {
        auto it = devices.find(udn);
        if (it == devices.end())
            return;
        const QString serial = it->serial;
        const bool wasKept = it->kept;
        release(*it);
        devices.erase(it);
        // The camera stays the current one by its UDN: a camera that says
        // bye-bye and at once announces itself again (as GSSDP does at
        // start) keeps answering the calls made before.
        if (udn == current) {
            q->m_lanAddress.clear();
            q->m_password.clear();
        }
        if (announce && wasKept)
            emit q->deviceForgotten(serial);
    }

    const Device *currentDevice() const
    {
        auto it = devices.constFind(current);
        return it == devices.constEnd() || !it->kept ? nullptr : &*it;
    }

    static void onActionDone(GObject *source, GAsyncResult *result, gpointer data)
    {
        std::unique_ptr<Call> call(static_cast<Call *>(data));
        GError *error = nullptr;
        gupnp_service_proxy_call_action_finish(GUPNP_SERVICE_PROXY(source), result, &error);
        const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (cancelled || !call->owner) {
            g_clear_error(&error);
            gupnp_service_proxy_action_unref(call->op);
            return;
        }
        UpnpControl *q = call->owner;
        QStringList values;
        if (!error && !call->out.isEmpty()) {
            GList *names = nullptr;
            GList *types = nullptr;
            QVector<QByteArray> keep;
            for (const QString &n : call->out) {
                keep.append(n.toUtf8());
                names = g_list_append(names, keep.last().data());
                types = g_list_append(types, GSIZE_TO_POINTER(G_TYPE_STRING));
            }
            GList *out = nullptr;
            if (gupnp_service_proxy_action_get_result_list(call->op, names, types, &out, &error)) {
                for (GList *l = out; l; l = l->next) {
                    auto *v = static_cast<GValue *>(l->data);
                    values << QString::fromUtf8(g_value_get_string(v));
                    g_value_unset(v);
                    g_free(v);
                }
                g_list_free(out);
            }
            g_list_free(names);
            g_list_free(types);
        }
        gupnp_service_proxy_action_unref(call->op);
        if (error) {
            const QString message = QString::fromUtf8(error->message);
            g_error_free(error);
            qWarning() << "UpnpControl:" << call->action << "failed:" << message;
            emit q->actionFinished(call->action, false, message);
            return;
        }
        // The password is handed on, never written to the log.
        if (call->action == QLatin1String("GetPassword") && call->udn == q->d->current && !values.isEmpty()) {
            q->m_password = values.first();
            emit q->sig_password(q->m_password);
        }
        emit q->actionFinished(call->action, true, QString());
    }
};

QString UpnpControl::descriptionFault(const QByteArray &body)
{
    QXmlStreamReader xml(body);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::DTD)
            return QStringLiteral("the description declares a document type");
    }
    if (xml.hasError())
        return QStringLiteral("the description is not well formed: ") + xml.errorString();
    return QString();
}

UpnpControl::UpnpControl(QObject *parent) : UpnpControl(QHostAddress(), parent) {}

UpnpControl::UpnpControl(const QHostAddress &interfaceAddress, QObject *parent)
    : QObject(parent), d(std::make_unique<Impl>(this))
{
    d->interfaceAddress = interfaceAddress;
    QTimer::singleShot(0, this, &UpnpControl::init_control_point);
}

UpnpControl::~UpnpControl() = default;

void UpnpControl::init_control_point()
{
    if (d->manager || !d->contexts.isEmpty())
        return;
    if (d->interfaceAddress.isNull()) {
        d->manager = gupnp_context_manager_create_full(GSSDP_UDA_VERSION_1_0, G_SOCKET_FAMILY_IPV4, 0);
        g_signal_connect(d->manager, "context-available", G_CALLBACK(Impl::onContextAvailable), d.get());
        return;
    }
    GInetAddress *address = g_inet_address_new_from_string(d->interfaceAddress.toString().toUtf8().constData());
    GError *error = nullptr;
    GUPnPContext *context = gupnp_context_new_for_address(address, 0, GSSDP_UDA_VERSION_1_0, &error);
    g_object_unref(address);
    if (!context) {
        qWarning() << "UpnpControl: no UPnP on" << d->interfaceAddress.toString() << ":" << error->message;
        g_error_free(error);
        return;
    }
    d->addContext(context);
    g_object_unref(context);
}

bool UpnpControl::lookUp(const QString &cameraJid)
{
    // A JID without "@" is compared whole.
    const QString serial = cameraJid.section(QLatin1Char('@'), 0, 0);
    for (const Impl::Device &device : qAsConst(d->devices)) {
        if (!device.kept || device.serial != serial)
            continue;
        if (device.udn != d->current)
            m_password.clear();
        d->current = device.udn;
        m_lanAddress = device.host.toString();
        return true;
    }
    return false;
}

QStringList UpnpControl::actions() const
{
    const Impl::Device *device = d->currentDevice();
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
    if (!device || !device->actions.contains(name))
        return false;
    const Impl::Action &action = device->actions[name];
    // Declared inputs in order; those not given are instance numbers, 0.
    QVector<QByteArray> names;
    QVector<GValue> gvalues(action.in.size());
    GList *inNames = nullptr;
    GList *inValues = nullptr;
    for (int i = 0; i < action.in.size(); ++i) {
        names.append(action.in.at(i).toUtf8());
        g_value_init(&gvalues[i], G_TYPE_STRING);
        g_value_set_string(&gvalues[i], (i < values.size() ? values.at(i) : QStringLiteral("0")).toUtf8().constData());
    }
    for (int i = 0; i < action.in.size(); ++i) {
        inNames = g_list_append(inNames, names[i].data());
        inValues = g_list_append(inValues, &gvalues[i]);
    }
    GUPnPServiceProxyAction *op =
        gupnp_service_proxy_action_new_from_list(name.toUtf8().constData(), inNames, inValues);
    g_list_free(inNames);
    g_list_free(inValues);
    for (GValue &v : gvalues)
        g_value_unset(&v);
    auto *call = new Impl::Call{this, device->udn, name, action.out, op};
    gupnp_service_proxy_call_action_async(action.service, op, d->cancel, Impl::onActionDone, call);
    return true;
}

bool UpnpControl::requestPassword()
{
    return invoke(QStringLiteral("GetPassword"), {});
}

bool UpnpControl::resetWifi()
{
    return invoke(QStringLiteral("ResetWifiCfg"), {QStringLiteral("0")});
}

bool UpnpControl::seek(const QString &position)
{
    return invoke(QStringLiteral("Seek"), {QStringLiteral("0"), position});
}
