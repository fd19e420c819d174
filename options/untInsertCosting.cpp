/*
 * Builds the dialog for one charge band and moves CostingEntry into its controls and back.
 * FormCreate fills the name, days and values at the end of the constructor, but the six time edits
 * stay at 0 until the first show, when FormActivate splits the stored times into them. Changed
 * time texts and clicked day boxes lead to ValidateChargeBandInput, which alone decides whether OK
 * is available after construction. startEdited and finishEdited note which time the user touched,
 * so that cmdOKClick can leave an untouched one exactly as it was stored.
 */
#include "untInsertCosting.h"

#include "untEntryControls.h"

#include "untTables.h"
#include "untText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Day boxes and their bits in the weekday mask.
struct DayBox {
    // A pointer to the dialog's member, so that loops over the table can both create a box and
    // reach it later as this->*day.box.
    QCheckBox* TfrmInsertCosting::*box;
    const char* name;
    const char* caption;
    int bit;
};
// The order is that on the screen, Monday first, while the bits start with Sunday at 1. Monday and
// Sunday together give 2 + 1 = 3. Each bit must appear once, because OK adds them up.
constexpr DayBox Days[] = {
    {&TfrmInsertCosting::chkMonday, "chkMonday", "Monday", 2},
    {&TfrmInsertCosting::chkTuesday, "chkTuesday", "Tuesday", 4},
    {&TfrmInsertCosting::chkWednesday, "chkWednesday", "Wednesday", 8},
    {&TfrmInsertCosting::chkThursday, "chkThursday", "Thursday", 16},
    {&TfrmInsertCosting::chkFriday, "chkFriday", "Friday", 32},
    {&TfrmInsertCosting::chkSaturday, "chkSaturday", "Saturday", 64},
    {&TfrmInsertCosting::chkSunday, "chkSunday", "Sunday", 1},
};

// A whole number of at least 0 as OK reads a field; anything else counts as 0.
int WholeOrZero(const QLineEdit* edit)
{
    // "12" gives 12, while "-5" and text that TryStrToInt rejects give 0.
    std::int32_t value = 0;
    return TryStrToInt(S(edit->text()), value) && value > 0 ? value : 0;
}

} // namespace

// A pair of arrow buttons that steps the number in an edit. It keeps only a pointer to the edit,
// which must still exist when an arrow is clicked.
TUpDown::TUpDown(QLineEdit* associate, int min, int max, QWidget* parent)
    : QWidget(parent), associate(associate), min(min), max(max)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    btnUp = Named(new QToolButton(this), "btnUp");
    btnDown = Named(new QToolButton(this), "btnDown");
    btnUp->setArrowType(Qt::UpArrow);
    btnDown->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {btnUp, btnDown}) {
        b->setFixedSize(16, 11);
        // A click on an arrow leaves the focus in the edit, so the edit's focus-out rule does not
        // run in between.
        b->setFocusPolicy(Qt::NoFocus);
        // Holding a button down sends clicked again and again, and each one runs a full Click.
        b->setAutoRepeat(true);
        layout->addWidget(b);
    }
    connect(btnUp, &QToolButton::clicked, this, [this] { Click(true); });
    connect(btnDown, &QToolButton::clicked, this, [this] { Click(false); });
}

// Steps from the number now in the edit, or from the last position if the text is not a number,
// and then lets onClick correct the result. With limits -1 and 60, a 59 stepped up becomes 60
// here, and TimeUpDownClick turns that into 0.
void TUpDown::Click(bool up)
{
    // The control takes its position from the edit's number, as a bound up-down does.
    position = std::clamp(StrToIntDef(S(associate->text()), position), min, max);
    position = std::clamp(position + (up ? 1 : -1), min, max);
    associate->setText(QString::number(position));
    if (onClick)
        onClick();
}

TfrmInsertCosting::TfrmInsertCosting(QWidget* parent) : QDialog(parent)
{
    SetDialogFrame(this, "frmInsertCosting", 31);

    auto* groupConnectoid =
        Named(new QGroupBox(QStringLiteral("Connectoid Name"), this), "groupConnectoidName");
    cboConnectoidName = Named(new QComboBox(groupConnectoid), "cboConnectoidName");
    cboConnectoidName->setEditable(false);
    (new QVBoxLayout(groupConnectoid))->addWidget(cboConnectoidName);

    auto* groupTime = Named(new QGroupBox(QStringLiteral("Time Period"), this), "groupTimePeriod");
    auto* grid = new QGridLayout(groupTime);
    grid->setHorizontalSpacing(2);
    // Builds the hours, minutes and seconds of one time. It takes the addresses of the member
    // pointers because the controls do not exist yet, and names holds an edit's name followed by
    // its up-down's for each part.
    auto timeRow = [&](int row, const char* caption, std::array<QLineEdit**, 3> edits,
                       std::array<TUpDown**, 3> upDowns, std::array<const char*, 6> names, bool start) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), groupTime), row, 0);
        for (int part = 0; part < 3; ++part) {
            auto* edit = Named(new QLineEdit(QStringLiteral("0"), groupTime),
                               names[static_cast<std::size_t>(part) * 2]);
            edit->setFixedWidth(26);
            const int largest = part == 0 ? 23 : 59;
            // The limits reach one step past the valid range at both ends, -1 and 24 for hours.
            // Without that room the position would stop at 0 or 23 and the wrap could not be
            // noticed.
            auto* upDown = Named(new TUpDown(edit, -1, part == 0 ? 24 : 60, groupTime), names[part * 2 + 1]);
            *edits[part] = edit;
            *upDowns[part] = upDown;
            new TEditRules(
                edit, DigitKeys, [this, edit, largest] { TimeKeyUp(edit, largest); },
                [edit] { NumberExit(edit); });
            // textChanged is also sent when code sets the text, so filling the edits and clicking
            // the arrows update OK too.
            connect(edit, &QLineEdit::textChanged, this, [this] { ValidateChargeBandInput(); });
            // textEdited comes from the user's editing only, so the setText calls in FormActivate
            // do not mark the time as edited.
            connect(edit, &QLineEdit::textEdited, this,
                    [this, start] { (start ? startEdited : finishEdited) = true; });
            // Each part takes three columns: edit, arrows and colon. Hours start at column 1,
            // minutes at 4 and seconds at 7, with no colon after the seconds.
            grid->addWidget(edit, row, 1 + part * 3);
            grid->addWidget(upDown, row, 2 + part * 3);
            if (part < 2)
                grid->addWidget(new QLabel(QStringLiteral(":"), groupTime), row, 3 + part * 3);
        }
    };
    timeRow(0, "Start", {&txtStartHours, &txtStartMinutes, &txtStartSeconds},
            {&udStartHours, &udStartMinutes, &udStartSeconds},
            {"txtStartHours", "udStartHours", "txtStartMinutes", "udStartMinutes", "txtStartSeconds",
             "udStartSeconds"},
            true);
    timeRow(1, "Finish", {&txtFinishHours, &txtFinishMinutes, &txtFinishSeconds},
            {&udFinishHours, &udFinishMinutes, &udFinishSeconds},
            {"txtFinishHours", "udFinishHours", "txtFinishMinutes", "udFinishMinutes", "txtFinishSeconds",
             "udFinishSeconds"},
            false);
    udStartHours->onClick = [this] { udStartHoursClick(); };
    udStartMinutes->onClick = [this] { udStartMinutesClick(); };
    udStartSeconds->onClick = [this] { udStartSecondsClick(); };
    udFinishHours->onClick = [this] { udFinishHoursClick(); };
    udFinishMinutes->onClick = [this] { udFinishMinutesClick(); };
    udFinishSeconds->onClick = [this] { udFinishSecondsClick(); };

    auto* groupDays = Named(new QGroupBox(QStringLiteral("Days"), this), "groupDays");
    auto* daysLayout = new QGridLayout(groupDays);
    int at = 0;
    for (const DayBox& day : Days) {
        QCheckBox* box = Named(new QCheckBox(QString::fromUtf8(day.caption), groupDays), day.name);
        this->*day.box = box;
        // clicked is not sent by setChecked, so loading the days in FormCreate does not trigger
        // the check; FormShow makes up for that.
        connect(box, &QCheckBox::clicked, this, [this] { ValidateChargeBandInput(); });
        // Filled downwards in rows of four: Monday to Thursday in the first column, then Friday,
        // as number 4, at row 0 of the second.
        daysLayout->addWidget(box, at % 4, at / 4);
        ++at;
    }

    auto* groupValues = Named(new QGroupBox(QStringLiteral("Values"), this), "groupValues");
    auto* values = new QGridLayout(groupValues);
    txtFreeMinutes = Named(new QLineEdit(groupValues), "txtFreeMinutes");
    txtFreeMinutes->setMaxLength(4);
    txtCharge = Named(new QLineEdit(groupValues), "txtCharge");
    txtCharge->setMaxLength(10);
    values->addWidget(new QLabel(QStringLiteral("Free Minutes"), groupValues), 0, 0);
    values->addWidget(txtFreeMinutes, 0, 1);
    values->addWidget(new QLabel(QStringLiteral("Every Minute Add"), groupValues), 1, 0);
    values->addWidget(txtCharge, 1, 1);
    // The two value fields have no key-up rule, so they may be empty while the user types and are
    // corrected only when the focus leaves.
    new TEditRules(txtFreeMinutes, DigitKeys, nullptr, [this] { NumberExit(txtFreeMinutes); });
    new TEditRules(txtCharge, MoneyKeys, nullptr, [this] { NumberExit(txtCharge); });

    QHBoxLayout* buttons = NewOKCancelRow(this, cmdOK, cmdCancel);
    cmdOK->setEnabled(false);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOKClick(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClick(); });

    StackEntryDialog(this, {groupConnectoid, groupTime, groupDays, groupValues}, buttons);
    setMinimumSize(186, 327);

    // Needs the day boxes, the value edits and the name list, so it comes after them.
    FormCreate();
}

void TfrmInsertCosting::FormCreate()
{
    setWindowTitle(Q(DialogCaption));
    for (const DayBox& day : Days)
        (this->*day.box)->setChecked((CostingEntry.Days & day.bit) != 0);
    txtFreeMinutes->setText(QString::number(CostingEntry.FreeMinutes));
    // -1 marks a band without a charge and is shown as 0; OK then stores 0 in its place.
    txtCharge->setText(CostingEntry.ChargePerMin == -1.0 ? QStringLiteral("0")
                                                         : Q(FloatToStr(CostingEntry.ChargePerMin)));
    FillConnectoidNames(cboConnectoidName, CostingEntry.Connectoid_Name);
}

void TfrmInsertCosting::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A later show keeps the position and everything typed so far.
    if (timesFilled)
        return;
    CentreOnScreen(this);
    // FormShow comes first, while all times are still 0, and so leaves OK disabled. FormActivate
    // then changes the texts, and each change repeats the check. If the stored times are all 0, no
    // text changes and the first result stands.
    FormShow();
    FormActivate();
}

void TfrmInsertCosting::FormShow()
{
    ValidateChargeBandInput();
}

void TfrmInsertCosting::FormActivate()
{
    // Once only: a later activation (after a countdown dialog took the focus) must not
    // overwrite what the user typed meanwhile.
    if (timesFilled)
        return;
    timesFilled = true;
    // The time text is rounded to the millisecond, so 11 seconds stored as 10.9999... show 11.
    auto fill = [](double time, QLineEdit* h, QLineEdit* m, QLineEdit* s) {
        int hour = 0, minute = 0, second = 0, ms = 0;
        DecodeTime(time, hour, minute, second, ms);
        h->setText(QString::number(hour));
        m->setText(QString::number(minute));
        s->setText(QString::number(second));
    };
    fill(CostingEntry.StartTime, txtStartHours, txtStartMinutes, txtStartSeconds);
    fill(CostingEntry.FinishTime, txtFinishHours, txtFinishMinutes, txtFinishSeconds);
    // The edits now match the stored times, so only changes from here on count as edits.
    startEdited = finishEdited = false;
}

void TfrmInsertCosting::ValidateChargeBandInput()
{
    // chkSunday and txtFinishSeconds are the last built of their groups, so once they are set, the
    // loops below find each box and edit in place.
    if (!cmdOK || !txtFinishSeconds || !chkSunday)
        return; // still being built
    bool anyDay = false;
    for (const DayBox& day : Days)
        anyDay = anyDay || (this->*day.box)->isChecked();
    // A band needs at least one day and one time field other than "0". Monday with start 0:0:0 and
    // finish 0:0:1 is enough; Monday with six zeros is not.
    bool allZero = true;
    for (const QLineEdit* edit : {txtStartHours, txtStartMinutes, txtStartSeconds, txtFinishHours,
                                  txtFinishMinutes, txtFinishSeconds})
        allZero = allZero && edit->text() == QLatin1String("0");
    cmdOK->setEnabled(anyDay && !allZero);
}

void TfrmInsertCosting::TimeKeyUp(QLineEdit* edit, int largest)
{
    // An emptied field turns into 0 as soon as the key is released. Typing 7 and then 5 in the
    // hours gives 75, which becomes 23. A number within the range keeps its text as typed.
    if (edit->text().isEmpty())
        edit->setText(QStringLiteral("0"));
    std::int32_t value = 0;
    if (TryStrToInt(S(edit->text()), value) && value > largest)
        edit->setText(QString::number(largest));
}

void TfrmInsertCosting::NumberExit(QLineEdit* edit)
{
    // Runs when the focus leaves, and catches text that got in past the key filter or is not a
    // number as a whole.
    if (!IsValidNumber(S(edit->text())))
        edit->setText(QStringLiteral("0"));
}

// The up-down changes the edit with setText, which sends no textEdited, so the edited flag has to
// be set here. Without it, cmdOKClick would ignore a time changed by the arrows alone.
void TfrmInsertCosting::TimeUpDownClick(TUpDown* upDown, QLineEdit* edit, int wrap)
{
    (upDown == udStartHours || upDown == udStartMinutes || upDown == udStartSeconds ? startEdited
                                                                                    : finishEdited) = true;
    // With wrap 24, a position of 24 becomes 0 and -1 becomes 23.
    int position = upDown->Position();
    if (position >= wrap)
        position = 0;
    else if (position < 0)
        position = wrap - 1;
    // Keeps the control's own position in step with the number written to the edit.
    upDown->SetPosition(position);
    edit->setText(QString::number(position));
    ValidateChargeBandInput();
}

void TfrmInsertCosting::udStartHoursClick()
{
    // The wrap value must equal the upper limit given to the up-down in the constructor, 24 for
    // hours and 60 for minutes and seconds, or the upward wrap would not happen.
    TimeUpDownClick(udStartHours, txtStartHours, 24);
}
void TfrmInsertCosting::udStartMinutesClick()
{
    TimeUpDownClick(udStartMinutes, txtStartMinutes, 60);
}
void TfrmInsertCosting::udStartSecondsClick()
{
    TimeUpDownClick(udStartSeconds, txtStartSeconds, 60);
}
void TfrmInsertCosting::udFinishHoursClick()
{
    TimeUpDownClick(udFinishHours, txtFinishHours, 24);
}
void TfrmInsertCosting::udFinishMinutesClick()
{
    TimeUpDownClick(udFinishMinutes, txtFinishMinutes, 60);
}
void TfrmInsertCosting::udFinishSecondsClick()
{
    TimeUpDownClick(udFinishSeconds, txtFinishSeconds, 60);
}

double TfrmInsertCosting::ReadTime(const QLineEdit* hours, const QLineEdit* minutes, const QLineEdit* seconds)
{
    // Applies the limits again, because a number typed just before Enter may not have passed
    // TimeKeyUp: 75 minutes count as 59. Milliseconds are set to 0.
    return EncodeTime(std::min(WholeOrZero(hours), 23), std::min(WholeOrZero(minutes), 59),
                      std::min(WholeOrZero(seconds), 59), 0);
}

void TfrmInsertCosting::cmdOKClick()
{
    // Enter presses OK while an edit still has the focus: each field is read as its own rules
    // would have left it.
    CostingEntry.Connectoid_Name = S(cboConnectoidName->currentText());
    // An untouched time keeps its stored value, including the fraction of a second that the edits
    // cannot show: 10.9999 seconds stays so and does not turn into 11. If the dialog was never
    // shown, the edits are read in any case.
    if (startEdited || !timesFilled)
        CostingEntry.StartTime = ReadTime(txtStartHours, txtStartMinutes, txtStartSeconds);
    if (finishEdited || !timesFilled)
        CostingEntry.FinishTime = ReadTime(txtFinishHours, txtFinishMinutes, txtFinishSeconds);
    int days = 0;
    // Adding equals combining the bits, as each day occurs once: Monday, Wednesday and Sunday give
    // 2 + 8 + 1 = 11.
    for (const DayBox& day : Days)
        if ((this->*day.box)->isChecked())
            days += day.bit;
    CostingEntry.Days = days;
    CostingEntry.FreeMinutes = WholeOrZero(txtFreeMinutes);
    // A charge is never negative: the key filter has no minus sign, and a pasted -1 would
    // turn the band into a free slot and hide every band behind it.
    const std::string charge = S(txtCharge->text());
    double value = IsValidNumber(charge) ? StrToFloatLocal(charge) : 0.0;
    // Written as a negated comparison so that a value that is not a number, for which each
    // comparison is false, also becomes 0.
    if (!(value >= 0.0))
        value = 0.0;
    CostingEntry.ChargePerMin = value;
    // A new band is copied to the table after all fields are set, and only to a slot above 0. For
    // an existing band just CostingEntry changes.
    if (InsertMode) {
        const int slot = FindFreeCostingSlot();
        if (slot > 0)
            CostingEntries[slot] = CostingEntry;
    }
    accept();
}

void TfrmInsertCosting::cmdCancelClick()
{
    // CostingEntry is written only in cmdOKClick, so cancelling has nothing to restore.
    reject();
}
