/*
 * Lists every device of the table with its status and an Add or Delete button. setStatuses redraws
 * the status and button columns from a status vector. A button press shows the instruction and
 * emits an add_device: or del_device: request for that device, depending on whether its stored
 * status is "disable". The dialog never changes a status itself; new ones arrive only through
 * setStatuses.
 */
#include "SensorAdd.h"

#include "HomeDevices.h"
#include "MessageDialog.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// m_status starts all "disable", so before any report every row reads "not added" and shows an Add
// button.
SensorAdd::SensorAdd(MessageDialog *messages, QWidget *parent)
    : QDialog(parent)
    , m_msg(messages)
    , m_status(HomeDevices::k_count, QStringLiteral("disable"))
{
    setWindowFlags(Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    setObjectName(QStringLiteral("SensorAdd"));
    auto *layout = new QVBoxLayout(this);
    m_table = new QTableWidget(HomeDevices::k_count, 3, this);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    m_table->setHorizontalHeaderLabels({tr("Device"), tr("Status"), QString()});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int i = 0; i < HomeDevices::k_count; ++i) {
        m_table->setItem(i, 0, new QTableWidgetItem(HomeDevices::label(i)));
        m_table->setItem(i, 1, new QTableWidgetItem);
        auto *button = new QPushButton(m_table);
        button->setObjectName(QStringLiteral("button_%1").arg(QLatin1String(HomeDevices::k_devices[i].name)));
        // Each button captures its own row index, which is also its table index.
        connect(button, &QPushButton::clicked, this, [this, i] { onButton(i); });
        m_table->setCellWidget(i, 2, button);
    }
    layout->addWidget(m_table, 1);
    auto *back = new QPushButton(tr("Back"), this);
    back->setObjectName(QStringLiteral("backButton"));
    connect(back, &QPushButton::clicked, this, &QDialog::hide);
    layout->addWidget(back, 0, Qt::AlignRight);
    setStatuses(m_status);
}

void SensorAdd::setStatuses(const QVector<QString> &statuses)
{
    m_status = statuses;
    // A vector shorter than the table leaves the rows past its end as they were.
    for (int i = 0; i < HomeDevices::k_count && i < m_status.size(); ++i) {
        const bool present = m_status.at(i) != QLatin1String("disable");
        m_table->item(i, 1)->setText(present ? m_status.at(i) : tr("not added"));
        static_cast<QPushButton *>(m_table->cellWidget(i, 2))->setText(present ? tr("Delete") : tr("Add"));
    }
}

void SensorAdd::onButton(int index)
{
    // An index beyond m_status reads as an empty status, not "disable", so that row asks for a
    // delete.
    const bool add = m_status.value(index) == QLatin1String("disable");
    if (add)
        m_msg->showMessage(tr("Add Sensor"),
                           tr("Please press \"add/delete button\" of the sensor you want to add three times."));
    else
        m_msg->showMessage(tr("Delete Sensor"),
                           tr("Please press \"add/delete button\" of the sensor you want to delete three times."));
    emit SensorAddOrDel(QStringLiteral("device"), (add ? QStringLiteral("add_device:") : QStringLiteral("del_device:"))
                                                      + QLatin1String(HomeDevices::k_devices[index].name));
}
