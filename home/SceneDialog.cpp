/*
 * Two tabs for one camera: the scene editor and the defence schedule. setScenes parses the
 * camera's scene text into m_scenes by scene number, and setDevices stores which table devices are
 * present. showScene redraws the member list from both for the scene picked in the combo box.
 * Scene Apply emits a "scene" string and stores it as that scene's members; defence Apply checks
 * the rows with DefenceSchedule::validate and then emits a "defense" string. The day sets are
 * strings of digits, 0 for Sunday through 6 for Saturday, following k_days.
 */
#include "SceneDialog.h"

#include "BCP.h"
#include "HomeDevices.h"
#include "MessageDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// A row's choice is its index in this list, so this order is the order of the values rows() hands
// to DefenceSchedule.
const char *const k_choices[] = {QT_TRANSLATE_NOOP("SceneDialog", "Cancel"), QT_TRANSLATE_NOOP("SceneDialog", "Custom"),
                                 QT_TRANSLATE_NOOP("SceneDialog", "Sleep"), QT_TRANSLATE_NOOP("SceneDialog", "At Home"),
                                 QT_TRANSLATE_NOOP("SceneDialog", "Go Out")};
const char *const k_days[] = {QT_TRANSLATE_NOOP("SceneDialog", "Sunday"),   QT_TRANSLATE_NOOP("SceneDialog", "Monday"),
                              QT_TRANSLATE_NOOP("SceneDialog", "Tuesday"),  QT_TRANSLATE_NOOP("SceneDialog", "Wednesday"),
                              QT_TRANSLATE_NOOP("SceneDialog", "Thursday"), QT_TRANSLATE_NOOP("SceneDialog", "Friday"),
                              QT_TRANSLATE_NOOP("SceneDialog", "Saturday")};
const QString k_badRow = QStringLiteral("border: 1px solid red");
// Item data of a member row: the device name and the status the camera reported.
constexpr int k_nameRole = Qt::UserRole;
constexpr int k_reportedRole = Qt::UserRole + 1;

// Switches report "on" and other devices "enable"; anything else, a measured value or an empty
// status included, leaves the box unchecked.
bool isOn(const QString &status)
{
    return status == QLatin1String("on") || status == QLatin1String("enable");
}

// Minutes since midnight with the seconds dropped: 07:30 gives 450.
int minuteOf(const QTime &t)
{
    return t.hour() * 60 + t.minute();
}

} // namespace

// m_devices starts all "disable", so every member row stays hidden until a scene names it or
// setDevices reports it present.
SceneDialog::SceneDialog(MessageDialog *messages, QWidget *parent)
    : QDialog(parent)
    , m_msg(messages)
    , m_devices(HomeDevices::k_count, QStringLiteral("disable"))
{
    setWindowFlags(Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    setObjectName(QStringLiteral("SceneDialog"));
    buildUi();
    // Must follow buildUi, because it finds the four on_..._clicked slots' children by the object
    // names buildUi sets.
    QMetaObject::connectSlotsByName(this);
}

void SceneDialog::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    outer->addWidget(tabs, 1);

    auto *scenePage = new QWidget(tabs);
    auto *sceneLayout = new QVBoxLayout(scenePage);
    m_sceneBox = new QComboBox(scenePage);
    m_sceneBox->setObjectName(QStringLiteral("sceneBox"));
    // Only the editable scenes are offered. Each item carries the scene number, which keys
    // m_scenes and opens the string Scene Apply sends.
    for (int i = 0; i < HomeDevices::k_editableScenes; ++i)
        m_sceneBox->addItem(QCoreApplication::translate("HomeDevices", HomeDevices::k_scenes[i].label),
                            HomeDevices::k_scenes[i].number);
    m_members = new QListWidget(scenePage);
    m_members->setObjectName(QStringLiteral("memberList"));
    // Rows follow the device table, so row i is table index i; showScene and on_sceneApply_clicked
    // rely on this when they read m_devices and isSwitch.
    for (int i = 0; i < HomeDevices::k_count; ++i) {
        auto *item = new QListWidgetItem(HomeDevices::label(i), m_members);
        item->setData(k_nameRole, QLatin1String(HomeDevices::k_devices[i].name));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    auto *sceneApply = new QPushButton(tr("Apply"), scenePage);
    sceneApply->setObjectName(QStringLiteral("sceneApply"));
    sceneLayout->addWidget(m_sceneBox);
    sceneLayout->addWidget(m_members, 1);
    sceneLayout->addWidget(sceneApply, 0, Qt::AlignRight);
    connect(m_sceneBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SceneDialog::showScene);
    tabs->addTab(scenePage, tr("Scene"));

    auto *schedulePage = new QWidget(tabs);
    auto *grid = new QGridLayout(schedulePage);
    m_weekdaysButton = new QPushButton(schedulePage);
    m_weekdaysButton->setObjectName(QStringLiteral("weekdaysButton"));
    m_weekendsButton = new QPushButton(schedulePage);
    m_weekendsButton->setObjectName(QStringLiteral("weekendsButton"));
    int line = 0;
    for (int i = 0; i < DefenceSchedule::k_rows; ++i) {
        // A button spanning three columns opens each group of k_groupRows rows: the weekdays
        // button before row 0, the weekends button before every later group.
        if (i % DefenceSchedule::k_groupRows == 0)
            grid->addWidget(i == 0 ? m_weekdaysButton : m_weekendsButton, line++, 0, 1, 3);
        m_start[i] = new QTimeEdit(schedulePage);
        m_end[i] = new QTimeEdit(schedulePage);
        m_choice[i] = new QComboBox(schedulePage);
        m_start[i]->setObjectName(QStringLiteral("start_%1").arg(i));
        m_end[i]->setObjectName(QStringLiteral("end_%1").arg(i));
        m_choice[i]->setObjectName(QStringLiteral("situation_%1").arg(i));
        for (QTimeEdit *edit : {m_start[i], m_end[i]})
            edit->setDisplayFormat(QStringLiteral("HH:mm"));
        for (const char *choice : k_choices)
            m_choice[i]->addItem(tr(choice));
        grid->addWidget(m_start[i], line, 0);
        grid->addWidget(m_end[i], line, 1);
        grid->addWidget(m_choice[i], line++, 2);
    }
    auto *defenceApply = new QPushButton(tr("Apply"), schedulePage);
    defenceApply->setObjectName(QStringLiteral("defenceApply"));
    grid->addWidget(defenceApply, line, 2);
    tabs->addTab(schedulePage, tr("Defense Time"));

    auto *back = new QPushButton(tr("Back"), this);
    back->setObjectName(QStringLiteral("backButton"));
    connect(back, &QPushButton::clicked, this, &QDialog::hide);
    outer->addWidget(back, 0, Qt::AlignRight);
    // Gives the day buttons their text from the default sets "12345" and "06".
    showDays();
}

void SceneDialog::setScenes(const QString &text)
{
    // Each '/'-separated part is "number#members". A scene found here replaces that number's
    // stored members whole, and numbers absent from the text keep theirs.
    for (const QString &scene : text.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const int hash = scene.indexOf(QLatin1Char('#'));
        bool ok = false;
        const int id = scene.left(hash).toInt(&ok);
        // The hash test is needed because left(-1) returns the whole part, which may still parse
        // as a number. Only numbers from 0 to k_editableScenes - 1 are accepted.
        if (hash < 0 || !ok || id < 0 || id >= HomeDevices::k_editableScenes)
            continue;
        QMap<QString, QString> members;
        for (const QString &member : BCP::sceneMembers(scene.mid(hash + 1))) {
            // A member splits at its first colon; a colon at the start leaves no name, and the
            // member is dropped.
            const int colon = member.indexOf(QLatin1Char(':'));
            // Names outside the device table change nothing.
            if (colon > 0 && HomeDevices::indexOf(member.left(colon)) >= 0)
                members.insert(member.left(colon), member.mid(colon + 1));
        }
        m_scenes.insert(id, members);
    }
    showScene();
}

void SceneDialog::setDevices(const QVector<QString> &statuses)
{
    m_devices = statuses;
    showScene();
}

void SceneDialog::showScene()
{
    // An unknown scene number gives an empty map, so every row ends unchecked with no reported
    // status.
    const QMap<QString, QString> members = m_scenes.value(m_sceneBox->currentData().toInt());
    // Past the end of m_devices the status reads as an empty string, not "disable", so such a row
    // is never hidden.
    for (int i = 0; i < m_members->count(); ++i) {
        QListWidgetItem *item = m_members->item(i);
        const QString name = item->data(k_nameRole).toString();
        const QString reported = members.value(name);
        // Kept on the row so that Scene Apply can tell which boxes the person changed.
        item->setData(k_reportedRole, reported);
        item->setCheckState(isOn(reported) ? Qt::Checked : Qt::Unchecked);
        // A device neither present nor in the scene has nothing to choose.
        item->setHidden(reported.isEmpty() && m_devices.value(i) == QLatin1String("disable"));
    }
}

// Hidden rows are left out of the sent scene entirely; the rest go as "name:status" joined by '-',
// after the number and '#'. m_scenes takes the result at once, so showing this scene again
// reflects it before the camera answers.
void SceneDialog::on_sceneApply_clicked()
{
    const int id = m_sceneBox->currentData().toInt();
    QStringList members;
    QMap<QString, QString> applied;
    for (int i = 0; i < m_members->count(); ++i) {
        QListWidgetItem *item = m_members->item(i);
        if (item->isHidden())
            continue;
        const bool checked = item->checkState() == Qt::Checked;
        const QString reported = item->data(k_reportedRole).toString();
        QString status;
        // Example: a reported "23" is not on, so an unchecked box keeps "23", while checking that
        // box sends "enable", or "on" for a switch.
        if (!reported.isEmpty() && isOn(reported) == checked)
            status = reported;   // untouched: what the camera has, a measured value included
        else if (HomeDevices::isSwitch(i))
            status = checked ? QStringLiteral("on") : QStringLiteral("off");
        else
            status = checked ? QStringLiteral("enable") : QStringLiteral("disable");
        const QString name = item->data(k_nameRole).toString();
        members << name + QLatin1Char(':') + status;
        applied.insert(name, status);
    }
    m_scenes.insert(id, applied);
    emit scene_set_send(QStringLiteral("scene"), QString::number(id) + QLatin1Char('#') + members.join(QLatin1Char('-')));
}

QVector<DefenceRow> SceneDialog::rows() const
{
    QVector<DefenceRow> rows(DefenceSchedule::k_rows);
    for (int i = 0; i < DefenceSchedule::k_rows; ++i)
        rows[i] = DefenceRow{minuteOf(m_start[i]->time()), minuteOf(m_end[i]->time()), m_choice[i]->currentIndex()};
    return rows;
}

void SceneDialog::setSchedule(const QString &text)
{
    // The rows on screen are the starting point handed to DefenceSchedule::parse with both day
    // sets, and whatever it leaves is shown back, 450 minutes becoming 07:30.
    QVector<DefenceRow> now = rows();
    DefenceSchedule::parse(text, &now, &m_weekdays, &m_weekends);
    for (int i = 0; i < DefenceSchedule::k_rows; ++i) {
        m_start[i]->setTime(QTime(now[i].start / 60, now[i].start % 60));
        m_end[i]->setTime(QTime(now[i].end / 60, now[i].end % 60));
        m_choice[i]->setCurrentIndex(now[i].choice);
    }
    showDays();
}

// Outlines only the given row; a number that matches no row clears every outline.
void SceneDialog::markRow(int row)
{
    for (int i = 0; i < DefenceSchedule::k_rows; ++i)
        for (QTimeEdit *edit : {m_start[i], m_end[i]})
            edit->setStyleSheet(i == row ? k_badRow : QString());
}

void SceneDialog::on_defenceApply_clicked()
{
    const QVector<DefenceRow> now = rows();
    const DefenceSchedule::Verdict verdict = DefenceSchedule::validate(now);
    // Marking comes first so that an earlier outline is replaced whether or not this check fails.
    markRow(verdict.row);
    if (verdict.fault == DefenceSchedule::Fault::StartAfterEnd) {
        m_msg->showMessage(tr("Set Defense Time"),
                           tr("Failed to set defense time, \nStart time must be less than the end time."), false, true);
        return;
    }
    if (verdict.fault == DefenceSchedule::Fault::Collision) {
        m_msg->showMessage(tr("Set Defense Time"), tr("Failed to set defense time, \nplease check if time collide?"),
                           false, true);
        return;
    }
    // Only the two faults above stop the send; any other verdict goes out as the string
    // DefenceSchedule::build makes from the rows and both day sets.
    emit scene_set_send(QStringLiteral("defense"), DefenceSchedule::build(now, m_weekdays, m_weekends));
}

void SceneDialog::on_weekdaysButton_clicked()
{
    selectDays(false);
}

void SceneDialog::on_weekendsButton_clicked()
{
    selectDays(true);
}

void SceneDialog::selectDays(bool weekend)
{
    // The picker opens without blocking and deletes itself on close. Cancel leaves the set
    // unchanged, and nothing reaches the camera until defence Apply.
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("daysDialog"));
    dialog->setWindowTitle(tr("Select Days"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(weekend ? tr("Select Weekends") : tr("Select Weekdays"), dialog));
    const QString current = weekend ? m_weekends : m_weekdays;
    QVector<QCheckBox *> boxes;
    for (int d = 0; d < 7; ++d) {
        auto *box = new QCheckBox(tr(k_days[d]), dialog);
        box->setObjectName(QStringLiteral("day_%1").arg(d));
        // Day d is checked when the set holds the digit d: "06" checks Sunday and Saturday.
        box->setChecked(current.contains(QChar(QLatin1Char('0').unicode() + d)));
        layout->addWidget(box);
        boxes << box;
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, boxes, weekend] {
        // The set is rebuilt in day order from the boxes: Monday and Friday give "15".
        QString days;
        for (int d = 0; d < boxes.size(); ++d)
            if (boxes.at(d)->isChecked())
                days += QChar(QLatin1Char('0').unicode() + d);
        (weekend ? m_weekends : m_weekdays) = days;
        showDays();
        dialog->accept();
    });
    dialog->open();
}

void SceneDialog::showDays()
{
    // Each digit indexes k_days, so the sets may hold only the digits 0 to 6; an empty set leaves
    // the button without text.
    for (QPushButton *button : {m_weekdaysButton, m_weekendsButton}) {
        const QString &days = button == m_weekdaysButton ? m_weekdays : m_weekends;
        QString names;
        for (const QChar d : days)
            names += tr(k_days[d.digitValue()]) + QLatin1Char(' ');
        button->setText(names);
    }
}
