#pragma once

#include "AccessPointList.h"

// The computer's own view of the wireless networks, through NetworkManager
// on the system bus: the access points of the first Wi-Fi device, with
// their strength (0-100) and whether they are protected. No
// NetworkManager, no Wi-Fi device or any D-Bus failure: an empty table.
// Blocking D-Bus calls of a few ms each; GUI thread.
namespace WifiScan {

AccessPointTable scan();

} // namespace WifiScan
