/*
 * Builds one checkable row per camera in the given order, ticked when its name is in shown.
 * chosen() reads the ticked rows back in that same order.
 */
#include "WallCamerasDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

WallCamerasDialog::WallCamerasDialog(const QStringList &cameras, const QStringList &shown, QWidget *parent)
    : QDialog(parent), m_list(new QListWidget(this))
{
    setWindowTitle(tr("Cameras on the wall"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Show these cameras:"), this));
    for (const QString &camera : cameras) {
        auto *item = new QListWidgetItem(camera, m_list);
        // Qt::ItemIsUserCheckable lets the user toggle each row's check box.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // Names in shown that are not in cameras get no row, so they never come back from
        // chosen().
        item->setCheckState(shown.contains(camera) ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(m_list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // chosen() reads the boxes whatever the dialog's result was.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QStringList WallCamerasDialog::chosen() const
{
    QStringList cameras;
    // A camera listed twice gets two rows and can appear twice in the result.
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->checkState() == Qt::Checked)
            cameras.append(m_list->item(i)->text());
    }
    return cameras;
}
