#pragma once

#include <QDialog>
#include <QString>
#include <QVector>

class MessageDialog;
class QTableWidget;

// Adding and deleting a camera's devices: one row per device of the table
// with its status and an "Add" or "Delete" button. Tells the person to press
// the device's own button three times, then asks the camera
// (SensorAddOrDel); the camera reports progress to the sensor view.
class SensorAdd : public QDialog
{
    Q_OBJECT

public:
    SensorAdd(MessageDialog *messages, QWidget *parent);

    // The devices' statuses by table index; redraws the rows.
    void setStatuses(const QVector<QString> &statuses);

signals:
    void SensorAddOrDel(const QString &type, const QString &parameter);

private:
    void onButton(int index);

    MessageDialog *m_msg;   // not owned
    QTableWidget *m_table = nullptr;
    QVector<QString> m_status;
};
