// GLib's headers name struct fields "signals": they come before Qt's.
#include <libgupnp/gupnp.h>

#include "UpnpCamera.h"

#include <QFile>
#include <QTimer>
#include <QUuid>
#include <QXmlStreamWriter>

// Matches the serviceType written into the device description, and start() looks the service up by
// it.
const char *const UpnpCamera::k_serviceType = "urn:schemas-zelmor-com:service:CameraControl:1";

namespace {

// How long a device that went away keeps its sockets for its bye-bye.
constexpr int k_byeByeMs = 1000;

// The actions with their arguments (name, direction "in"/"out", state variable).
struct Argument
{
    const char *name;
    const char *direction;
    const char *variable;
};
// One action of the service. k_actions below drives both the service description and, in
// onAction(), the order of the collected input values.
struct ActionSpec
{
    const char *name;
    std::initializer_list<Argument> arguments;
};
// Each variable named here must also be declared in serviceDescription()'s state table, and
// start() connects a handler for each action listed.
const ActionSpec k_actions[] = {
    {"Reset", {{"InstanceID", "in", "A_ARG_TYPE_InstanceID"}}},
    {"ResetWifiCfg", {{"InstanceID", "in", "A_ARG_TYPE_InstanceID"}}},
    {"GetPassword", {{"InstanceID", "in", "A_ARG_TYPE_InstanceID"}, {"Password", "out", "A_ARG_TYPE_Password"}}},
    {"Seek", {{"InstanceID", "in", "A_ARG_TYPE_InstanceID"}, {"Target", "in", "A_ARG_TYPE_SeekTarget"}}},
};

// Truncates any previous content; returns true only when every byte was written.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// UPnP 1.0: both documents begin so.
void writeSpecVersion(QXmlStreamWriter &x)
{
    x.writeStartElement(QStringLiteral("specVersion"));
    x.writeTextElement(QStringLiteral("major"), QStringLiteral("1"));
    x.writeTextElement(QStringLiteral("minor"), QStringLiteral("0"));
    x.writeEndElement();
}

// Builds the service document that start() writes as CameraControl.xml, from k_actions plus a
// fixed state table in which all variables have sendEvents "no".
QByteArray serviceDescription()
{
    QByteArray out;
    QXmlStreamWriter x(&out);
    x.writeStartDocument();
    x.writeStartElement(QStringLiteral("scpd"));
    x.writeDefaultNamespace(QStringLiteral("urn:schemas-upnp-org:service-1-0"));
    writeSpecVersion(x);
    x.writeStartElement(QStringLiteral("actionList"));
    for (const ActionSpec &a : k_actions) {
        x.writeStartElement(QStringLiteral("action"));
        x.writeTextElement(QStringLiteral("name"), QLatin1String(a.name));
        x.writeStartElement(QStringLiteral("argumentList"));
        for (const Argument &arg : a.arguments) {
            x.writeStartElement(QStringLiteral("argument"));
            x.writeTextElement(QStringLiteral("name"), QLatin1String(arg.name));
            x.writeTextElement(QStringLiteral("direction"), QLatin1String(arg.direction));
            x.writeTextElement(QStringLiteral("relatedStateVariable"), QLatin1String(arg.variable));
            x.writeEndElement();
        }
        x.writeEndElement();
        x.writeEndElement();
    }
    x.writeEndElement();
    x.writeStartElement(QStringLiteral("serviceStateTable"));
    // Data types of the variables that k_actions refer to.
    const std::pair<const char *, const char *> variables[] = {
        {"A_ARG_TYPE_InstanceID", "ui4"}, {"A_ARG_TYPE_Password", "string"}, {"A_ARG_TYPE_SeekTarget", "string"}};
    for (const auto &v : variables) {
        x.writeStartElement(QStringLiteral("stateVariable"));
        x.writeAttribute(QStringLiteral("sendEvents"), QStringLiteral("no"));
        x.writeTextElement(QStringLiteral("name"), QLatin1String(v.first));
        x.writeTextElement(QStringLiteral("dataType"), QLatin1String(v.second));
        x.writeEndElement();
    }
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndDocument();
    return out;
}

// Builds the root description that start() writes as description.xml, with the friendly name and
// serial taken from the options.
QByteArray deviceDescription(const UpnpCamera::Options &o)
{
    QByteArray out;
    QXmlStreamWriter x(&out);
    x.writeStartDocument();
    x.writeStartElement(QStringLiteral("root"));
    x.writeDefaultNamespace(QStringLiteral("urn:schemas-upnp-org:device-1-0"));
    writeSpecVersion(x);
    x.writeStartElement(QStringLiteral("device"));
    x.writeTextElement(QStringLiteral("deviceType"), QStringLiteral("urn:schemas-zelmor-com:device:Camera:1"));
    x.writeTextElement(QStringLiteral("friendlyName"), o.friendlyName);
    x.writeTextElement(QStringLiteral("manufacturer"), QStringLiteral("Orvane test stack"));
    x.writeTextElement(QStringLiteral("modelName"), QStringLiteral("orvane-camsim"));
    x.writeTextElement(QStringLiteral("serialNumber"), o.serial);
    // A fresh UUID on every call, so each start() announces a new device identity.
    x.writeTextElement(QStringLiteral("UDN"),
                       QStringLiteral("uuid:") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    x.writeStartElement(QStringLiteral("serviceList"));
    x.writeStartElement(QStringLiteral("service"));
    x.writeTextElement(QStringLiteral("serviceType"), QLatin1String(UpnpCamera::k_serviceType));
    x.writeTextElement(QStringLiteral("serviceId"), QStringLiteral("urn:zelmor-com:serviceId:CameraControl"));
    // This path names the file that start() writes beside description.xml.
    x.writeTextElement(QStringLiteral("SCPDURL"), QStringLiteral("/CameraControl.xml"));
    x.writeTextElement(QStringLiteral("controlURL"), QStringLiteral("/CameraControl/control"));
    x.writeTextElement(QStringLiteral("eventSubURL"), QStringLiteral("/CameraControl/event"));
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndDocument();
    return out;
}

} // namespace

// Holds one reference to each GUPnP object; q points back to the owner for the action callback.
struct UpnpCamera::Impl
{
    UpnpCamera *q;
    GUPnPContext *context = nullptr;
    GUPnPRootDevice *device = nullptr;
    GUPnPServiceInfo *service = nullptr;

    ~Impl() { close(); }

    // Says bye-bye: GSSDP sends it from a timer of the main context, so the
    // device lives on for a moment after it became unavailable.
    void goAway()
    {
        // Returns at once when the device is already gone, so a second stop() does nothing.
        if (!device)
            return;
        gupnp_root_device_set_available(device, FALSE);
        GObject *objects[] = {G_OBJECT(service), G_OBJECT(device), G_OBJECT(context)};
        // Detaches onAction, which receives this Impl as its data, before the objects outlive it.
        g_signal_handlers_disconnect_by_data(service, this);
        // Clearing the members hands the references to the timer, so close() and the destructor
        // will not release them again.
        service = nullptr;
        device = nullptr;
        context = nullptr;
        // The objects are released one second later on the Qt event loop, giving the bye-bye time
        // to go out.
        QTimer::singleShot(k_byeByeMs, [objects] {
            for (GObject *o : objects)
                g_object_unref(o);
        });
    }

    void close()
    {
        // Unlike goAway(), this releases everything at once; it is used by the destructor and by a
        // failed start().
        if (device)
            gupnp_root_device_set_available(device, FALSE);
        if (service) {
            g_signal_handlers_disconnect_by_data(service, this);
            g_object_unref(service);
        }
        if (device)
            g_object_unref(device);
        if (context)
            g_object_unref(context);
        service = nullptr;
        device = nullptr;
        context = nullptr;
    }

    // Runs for every action in k_actions and collects each "in" argument as a string in declared
    // order; for example, Seek gives [InstanceID, Target].
    static void onAction(GUPnPService *, GUPnPServiceAction *action, gpointer self)
    {
        auto *d = static_cast<Impl *>(self);
        const QString name = QString::fromUtf8(gupnp_service_action_get_name(action));
        QStringList arguments;
        for (const ActionSpec &a : k_actions) {
            if (name != QLatin1String(a.name))
                continue;
            for (const Argument &arg : a.arguments) {
                if (qstrcmp(arg.direction, "in") != 0)
                    continue;
                char *value = nullptr;
                // The string is allocated here and freed with g_free below.
                gupnp_service_action_get(action, arg.name, G_TYPE_STRING, &value, nullptr);
                arguments << QString::fromUtf8(value);
                g_free(value);
            }
        }
        // Only GetPassword has an output, filled from the options' password.
        if (name == QLatin1String("GetPassword"))
            gupnp_service_action_set(action, "Password", G_TYPE_STRING,
                                     d->q->m_options.password.toUtf8().constData(), nullptr);
        // Every action is reported as succeeded before the signal is emitted, so receivers cannot
        // change the reply.
        gupnp_service_action_return_success(action);
        emit d->q->actionInvoked(name, arguments);
    }
};

UpnpCamera::UpnpCamera(const Options &options, QObject *parent)
    : QObject(parent), d(std::make_unique<Impl>()), m_options(options)
{
    // Back pointer that onAction() uses to reach m_options and emit actionInvoked.
    d->q = this;
}

UpnpCamera::~UpnpCamera() = default;

bool UpnpCamera::start(QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // m_dir's folder must exist, because both documents are written there and served from it.
    if (!m_dir.isValid())
        return fail(QStringLiteral("no temporary folder for the description"));
    if (!writeFile(m_dir.filePath(QStringLiteral("description.xml")), deviceDescription(m_options))
        || !writeFile(m_dir.filePath(QStringLiteral("CameraControl.xml")), serviceDescription()))
        return fail(QStringLiteral("the description could not be written"));
    // The context binds to the configured address; port 0 leaves the port choice to GUPnP.
    GInetAddress *address = g_inet_address_new_from_string(m_options.address.toString().toUtf8().constData());
    GError *gerror = nullptr;
    d->context = gupnp_context_new_for_address(address, 0, GSSDP_UDA_VERSION_1_0, &gerror);
    g_object_unref(address);
    // No objects exist yet, so only the error is reported.
    if (!d->context) {
        const QString text = QString::fromUtf8(gerror->message);
        g_error_free(gerror);
        return fail(text);
    }
    d->device = gupnp_root_device_new(d->context, "description.xml", m_dir.path().toUtf8().constData(), &gerror);
    if (!d->device) {
        const QString text = QString::fromUtf8(gerror->message);
        g_error_free(gerror);
        // Releases the context made above.
        d->close();
        return fail(text);
    }
    // Found through k_serviceType, which must match the description.
    d->service = gupnp_device_info_get_service(GUPNP_DEVICE_INFO(d->device), k_serviceType);
    for (const ActionSpec &a : k_actions) {
        // One detailed signal per action, e.g. "action-invoked::Seek"; actions not listed get no
        // handler.
        const QByteArray signal = QByteArray("action-invoked::") + a.name;
        g_signal_connect(d->service, signal.constData(), G_CALLBACK(Impl::onAction), d.get());
    }
    // Only now is the device announced.
    gupnp_root_device_set_available(d->device, TRUE);
    return true;
}

void UpnpCamera::stop()
{
    d->goAway();
}

QString UpnpCamera::location() const
{
    // Empty before start() and after stop(), since the device pointer is cleared then.
    return d->device ? QString::fromUtf8(gupnp_device_info_get_location(GUPNP_DEVICE_INFO(d->device))) : QString();
}
