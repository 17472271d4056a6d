#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

// The icon set: SVG drawings stored under the ":/image/....png" names the
// items use. Rendered at the size asked for (crisp at any scale) and kept
// in the pixmap cache.
namespace Icons {

// Registers the icon resources of this library; safe to call repeatedly.
void initResources();
// The drawing at resource rendered into size (device-independent pixels);
// a null pixmap when the resource does not exist.
QPixmap pixmap(const QString &resource, const QSize &size);

} // namespace Icons
