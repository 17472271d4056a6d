#pragma once

#include <QtGlobal>

// The viewer's LAN discovery in a window test that has no camera on the
// local network: on loopback only (never a search out on the machine's
// own network), and a live view takes the cloud's route at once instead
// of awaiting answers that cannot come.
inline void keepDiscoveryLocal()
{
    qputenv("ORVANE_LAN_ADDRESS", "127.0.0.1");
    qputenv("ORVANE_LAN_SEARCH_MS", "0");
}
