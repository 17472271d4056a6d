#pragma once

#include "DefenceSchedule.h"

#include <QDialog>
#include <QMap>
#include <QString>
#include <QVector>

class MessageDialog;
class QComboBox;
class QListWidget;
class QPushButton;
class QTimeEdit;

// The scene editor and the defence schedule of a camera, two pages of one
// panel over the sensor view. Filled from the camera's "scene" and
// "defense" answers; applying sends the whole scene or schedule back
// (scene_set_send), after checking that no two rows of a day set overlap.
class SceneDialog : public QDialog
{
    Q_OBJECT

public:
    SceneDialog(MessageDialog *messages, QWidget *parent);

    // "id#name:status-name:status/id#..." from the camera.
    void setScenes(const QString &text);
    // "week-begin-end-situation-id/..." from the camera.
    void setSchedule(const QString &text);
    // The devices present (status other than "disable"), by table index.
    void setDevices(const QVector<QString> &statuses);

    QString weekdays() const { return m_weekdays; }
    QString weekends() const { return m_weekends; }
    QVector<DefenceRow> rows() const;
    // The members of a scene as last reported or applied, name -> status.
    QMap<QString, QString> scene(int id) const { return m_scenes.value(id); }

signals:
    void scene_set_send(const QString &type, const QString &parameter);

public slots:
    void on_sceneApply_clicked();
    void on_defenceApply_clicked();
    void on_weekdaysButton_clicked();
    void on_weekendsButton_clicked();

private:
    void buildUi();
    void showScene();
    void markRow(int row);
    void selectDays(bool weekend);
    void showDays();

    MessageDialog *m_msg;   // not owned
    QMap<int, QMap<QString, QString>> m_scenes;
    QVector<QString> m_devices;   // statuses by table index
    QString m_weekdays = QStringLiteral("12345");
    QString m_weekends = QStringLiteral("06");

    QComboBox *m_sceneBox = nullptr;
    QListWidget *m_members = nullptr;
    QTimeEdit *m_start[DefenceSchedule::k_rows] = {};
    QTimeEdit *m_end[DefenceSchedule::k_rows] = {};
    QComboBox *m_choice[DefenceSchedule::k_rows] = {};
    QPushButton *m_weekdaysButton = nullptr;
    QPushButton *m_weekendsButton = nullptr;
};
