#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

// The check list of the cameras the wall may show: the person ticks the
// ones to see, in the order given.
class WallCamerasDialog : public QDialog
{
    Q_OBJECT

public:
    WallCamerasDialog(const QStringList &cameras, const QStringList &shown, QWidget *parent = nullptr);

    QStringList chosen() const;
    QListWidget *list() const { return m_list; }

private:
    QListWidget *m_list;
};
