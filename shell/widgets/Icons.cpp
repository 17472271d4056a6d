/*
 * Renders SVG resources into pixmaps at a requested logical size and caches each result in
 * QPixmapCache, keyed by resource, size and device pixel ratio.
 */
#include "Icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

// Kept outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void initWidgetsResources()
{
    Q_INIT_RESOURCE(widgets);
}

namespace Icons {

void initResources()
{
    static bool done = false;
    if (!done) {
        initWidgetsResources();
        done = true;
    }
}

QPixmap pixmap(const QString &resource, const QSize &size)
{
    initResources();
    if (resource.isEmpty() || size.isEmpty())
        return QPixmap();
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const QString key = QStringLiteral("orvane:%1:%2x%3@%4").arg(resource).arg(size.width()).arg(size.height()).arg(ratio);
    QPixmap out;
    if (QPixmapCache::find(key, &out))
        return out;
    QSvgRenderer renderer(resource);
    if (!renderer.isValid())
        return QPixmap();
    // Drawn in device pixels, so 64x64 at ratio 2 becomes 128x128. It is then tagged with the
    // ratio so it still lays out as 64x64.
    out = QPixmap(size * ratio);
    out.fill(Qt::transparent);
    {
        QPainter painter(&out);
        renderer.render(&painter);
    }
    out.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, out);
    return out;
}

} // namespace Icons
