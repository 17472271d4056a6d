#pragma once

#include <QString>
#include <QVector>

// One home-automation answer as the sensor dialog consumes it: a type
// ("device", "defense" or "scene") and its parameter text.
//
//   device   "name:status"                               one per <ZWaveDevice>
//   defense  "week-begin-end-situation-id/..."           one per <defence>
//   scene    "id#name:status-name:status/id#..."         one per <situation>
struct ZwaveResponse
{
    QString type;
    QString parameter;

    bool operator==(const ZwaveResponse &other) const
    {
        return type == other.type && parameter == other.parameter;
    }

    // Reads a camera's zwave document (already checked well-formed, no DTD)
    // into its answers, in document order.
    static QVector<ZwaveResponse> parse(const QString &document);
};
