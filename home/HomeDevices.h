#pragma once

#include <QString>

// The camera's home-automation devices as the dialogs show them: a fixed
// table of 18 names in this order, and the scenes the camera knows.
namespace HomeDevices {

// Registers the icons of the home dialogs; safe to call repeatedly.
void initResources();

// The home panels cover their parent below its title bar, from this height on.
constexpr int k_panelTop = 35;

enum class Group { Security, Measurement, Switch };

struct Device
{
    const char *name;    // the camera's name of the device
    const char *label;   // shown (translated in the "HomeDevices" context)
    Group group;
};

constexpr int k_count = 18;
extern const Device k_devices[k_count];

// Index in the table, -1 for a name that is not in it.
int indexOf(const QString &name);
// The translated label; the name where the table has none (SOS).
QString label(int index);
bool isSwitch(int index);

struct Scene
{
    const char *label;
    int number;   // as set_scene_current sends it
};
constexpr int k_sceneCount = 6;
extern const Scene k_scenes[k_sceneCount];
// The scenes whose members can be edited: Go Out, At Home, Sleep, Custom.
constexpr int k_editableScenes = 4;

} // namespace HomeDevices
