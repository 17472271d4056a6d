#pragma once

#include "Main_Window.h"
#include "NaviBar.h"
#include "vItem.h"

#include <QGraphicsItem>
#include <QGraphicsView>
#include <QtTest>

// Presses and releases `button` on a scene item of `view` where a person
// would: at its centre.
inline void pressSceneItem(QGraphicsView *view, QGraphicsItem *item, Qt::MouseButton button = Qt::LeftButton)
{
    const QPoint at = view->mapFromScene(item->mapToScene(item->boundingRect().center()));
    QTest::mousePress(view->viewport(), button, Qt::NoModifier, at);
    QTest::mouseRelease(view->viewport(), button, Qt::NoModifier, at);
}

// Presses the main window's navigation item `name`; false when the item is
// missing or hidden.
inline bool pressNaviItem(Main_Window *window, const QString &name, Qt::MouseButton button = Qt::LeftButton)
{
    vItem *item = window->naviBar()->item(name);
    if (!item || !item->isVisible())
        return false;
    pressSceneItem(window, item, button);
    return true;
}
