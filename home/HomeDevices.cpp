/*
 * Holds the fixed tables of home devices and scenes and looks devices up by name. The labels are
 * only marked for translation here and are translated when label() is called, under the
 * "HomeDevices" context. initResources() registers the home resource file.
 */
#include "HomeDevices.h"

#include <QCoreApplication>

// Outside any namespace, as Q_INIT_RESOURCE needs.
static void initHomeResources()
{
    Q_INIT_RESOURCE(home);
}

namespace HomeDevices {

void initResources()
{
    // A function-local static is initialized once, so the resource is registered on the first call
    // only, however often the function runs.
    static const bool done = (initHomeResources(), true);
    Q_UNUSED(done)
}

// The SensorSOS entry has an empty label, so label() shows its name instead.
const Device k_devices[k_count] = {
    {"SensorD1", QT_TRANSLATE_NOOP("HomeDevices", "Door1"), Group::Security},
    {"SensorD2", QT_TRANSLATE_NOOP("HomeDevices", "Door2"), Group::Security},
    {"SensorD3", QT_TRANSLATE_NOOP("HomeDevices", "Door3"), Group::Security},
    {"SensorIR1", QT_TRANSLATE_NOOP("HomeDevices", "PIR1"), Group::Security},
    {"SensorIR2", QT_TRANSLATE_NOOP("HomeDevices", "PIR2"), Group::Security},
    {"SensorSOS", "", Group::Security},
    {"Temperature", QT_TRANSLATE_NOOP("HomeDevices", "Temperature："), Group::Measurement},
    {"Humidity", QT_TRANSLATE_NOOP("HomeDevices", "Humidity："), Group::Measurement},
    {"Power", QT_TRANSLATE_NOOP("HomeDevices", "Power："), Group::Measurement},
    {"Light1", QT_TRANSLATE_NOOP("HomeDevices", "Light1"), Group::Switch},
    {"Light2", QT_TRANSLATE_NOOP("HomeDevices", "Light2"), Group::Switch},
    {"Light3", QT_TRANSLATE_NOOP("HomeDevices", "Light3"), Group::Switch},
    {"Light4", QT_TRANSLATE_NOOP("HomeDevices", "Light4"), Group::Switch},
    {"Light5", QT_TRANSLATE_NOOP("HomeDevices", "Light5"), Group::Switch},
    {"Light6", QT_TRANSLATE_NOOP("HomeDevices", "Light6"), Group::Switch},
    {"Curtain1", QT_TRANSLATE_NOOP("HomeDevices", "Curtain1"), Group::Switch},
    {"Curtain2", QT_TRANSLATE_NOOP("HomeDevices", "Curtain2"), Group::Switch},
    {"Gas Valve", QT_TRANSLATE_NOOP("HomeDevices", "Gas Valve"), Group::Switch},
};

const Scene k_scenes[k_sceneCount] = {
    {QT_TRANSLATE_NOOP("HomeDevices", "Go Out"), 0},   {QT_TRANSLATE_NOOP("HomeDevices", "At Home"), 1},
    {QT_TRANSLATE_NOOP("HomeDevices", "Sleep"), 2},    {QT_TRANSLATE_NOOP("HomeDevices", "Custom"), 3},
    {QT_TRANSLATE_NOOP("HomeDevices", "Default"), 254}, {QT_TRANSLATE_NOOP("HomeDevices", "Cancel"), 255},
};

int indexOf(const QString &name)
{
    // Names compare exactly, case included; an unknown name gives -1.
    for (int i = 0; i < k_count; ++i)
        if (name == QLatin1String(k_devices[i].name))
            return i;
    return -1;
}

QString label(int index)
{
    // The index must lie in 0 to k_count - 1; a -1 from indexOf() has to be caught before this
    // call.
    const Device &d = k_devices[index];
    return *d.label ? QCoreApplication::translate("HomeDevices", d.label) : QString::fromLatin1(d.name);
}

bool isSwitch(int index)
{
    return k_devices[index].group == Group::Switch;
}

} // namespace HomeDevices
