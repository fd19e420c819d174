/*
 * Builds and runs the dialog that edits one call in the shared CallLogEntry, and supplies the
 * picker helpers for date-times. Construction fills the pickers from the entry and remembers both
 * the stored values and the seconds shown for them; PickedOrStored later uses the pair to tell an
 * untouched moment from a changed one. A picker change runs ValidateInsertLogTimes, which switches
 * OK. cmdOKClick writes the entry back with new costs, and done marks it as abandoned if that did
 * not happen.
 */
#include "untInsertLog.h"

#include "untFormLayout.h"

#include "untCallLogStats.h"

#include "untCodepage.h"
#include "untCost.h"
#include "untServices.h"
#include "untTables.h"
#include "untText.h"

#include "platform/Services.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Whole seconds for the picker arithmetic; it is cast to double where a fraction of a day is
// converted.
constexpr std::int64_t SecondsPerDay = 86400;
// 1 January 100 and 31 December 9999, the dates the pickers and the program's texts show.
constexpr double FirstShownDay = -657434.0;
// The last day counts in full, so the tests compare with LastShownDay + 1.0, exclusive.
constexpr double LastShownDay = 2958465.0;
constexpr std::int64_t FiveDays = 5 * SecondsPerDay;

// Day 0 of the date-times: the pickers' dates are converted by counting days from here, in both
// directions.
QDate BaseDate()
{
    return QDate(1899, 12, 30);
}

// Qt takes text in single quotes in a display format literally, so a separator is not read as a
// format letter. With "." the date format becomes dd'.'MM'.'yy.
QString Quoted(const std::string& separator)
{
    return QStringLiteral("'") + QString::fromStdString(separator) + QStringLiteral("'");
}

} // namespace

void SetDatePickers(double dateTime, QDateEdit* date, QTimeEdit* time)
{
    if (!std::isfinite(dateTime) || dateTime < FirstShownDay || dateTime >= LastShownDay + 1.0)
        dateTime = klom::platform::services().clock->now();
    // Whole days and the seconds of the day, the way the program's texts split a date-time.
    double whole = std::trunc(dateTime);
    // The fraction counts forward within the day even for a negative date-time, hence fabs: -1.25
    // is day -1 at 06:00:00.
    std::int64_t second = std::llround(std::fabs(dateTime - whole) * static_cast<double>(SecondsPerDay));
    // Rounding can reach a full day, which QTime cannot hold: 45000.999999 gives 86400 seconds and
    // is shown as day 45001 at 00:00:00.
    if (second >= SecondsPerDay) {
        second -= SecondsPerDay;
        whole += dateTime < 0 ? -1.0 : 1.0;
    }
    date->setDate(BaseDate().addDays(static_cast<qint64>(whole)));
    time->setTime(QTime(0, 0).addSecs(static_cast<int>(second)));
}

// An integer, so PickedOrStored can test for equality without the rounding of a binary day
// fraction.
std::int64_t PickedSeconds(const QDateEdit* date, const QTimeEdit* time)
{
    const std::int64_t days = BaseDate().daysTo(date->date());
    return days * SecondsPerDay + time->time().msecsSinceStartOfDay() / 1000;
}

double PickedDateTime(const QDateEdit* date, const QTimeEdit* time)
{
    const double days = static_cast<double>(BaseDate().daysTo(date->date()));
    const int second = time->time().msecsSinceStartOfDay() / 1000; // the picker's whole seconds
    // The division is done in double: day 45000 at 06:00:00 is 21600 seconds and gives 45000.25.
    return days + static_cast<double>(second) / SecondsPerDay;
}

// shown must be what PickedSeconds gave right after SetDatePickers was called with stored. A
// stored moment with 0.4 s in it then survives an unchanged dialog, while a changed picker gives
// whole seconds.
double PickedOrStored(const QDateEdit* date, const QTimeEdit* time, double stored, std::int64_t shown)
{
    // The same range test as in SetDatePickers: for a value outside it the pickers show now, and
    // without the test an untouched dialog would write the unshowable value back.
    const bool showable = std::isfinite(stored) && stored >= FirstShownDay && stored < LastShownDay + 1.0;
    return showable && PickedSeconds(date, time) == shown ? stored : PickedDateTime(date, time);
}

QDateEdit* NewDatePicker(QWidget* parent, const char* name)
{
    const auto& locale = klom::platform::services().locale->info();
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(QStringLiteral("dd") + Quoted(locale.dateSeparator) + QStringLiteral("MM") +
                             Quoted(locale.dateSeparator) + QStringLiteral("yy"));
    picker->setCalendarPopup(true);
    // Matches FirstShownDay and LastShownDay. The default range of QDateEdit begins in 1752 and
    // would not admit earlier stored dates.
    picker->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    return picker;
}

QTimeEdit* NewTimePicker(QWidget* parent, const char* name)
{
    const auto& locale = klom::platform::services().locale->info();
    auto* picker = new QTimeEdit(parent);
    picker->setObjectName(QString::fromLatin1(name));
    // Without an AM/PM mark in the format, "hh" shows the hours 00 to 23.
    picker->setDisplayFormat(QStringLiteral("hh") + Quoted(locale.timeSeparator) + QStringLiteral("mm") +
                             Quoted(locale.timeSeparator) + QStringLiteral("ss"));
    return picker;
}

// The whole form is filled here, so CallLogEntry and DialogCaption must be set before the dialog
// is constructed; later changes to them do not reach the pickers.
TfrmInsertLog::TfrmInsertLog(QWidget* parent) : QDialog(parent)
{
    FormCreate();
}

void TfrmInsertLog::FormCreate()
{
    SetDialogFrame(this, "frmInsertLog", 20);
    setWindowTitle(QString::fromStdString(DialogCaption));
    SetSmallFont(this);

    auto* groupConnectoidName = new QGroupBox(QStringLiteral("Connectoid Name"), this);
    groupConnectoidName->setObjectName(QStringLiteral("groupConnectoidName"));
    cboConnectoidName = new QComboBox(groupConnectoidName);
    cboConnectoidName->setObjectName(QStringLiteral("cboConnectoidName"));
    cboConnectoidName->setEditable(false);
    cboConnectoidName->setMinimumWidth(200);
    (new QVBoxLayout(groupConnectoidName))->addWidget(cboConnectoidName);

    // date and time are references to the member pointers, so each call below also sets the two
    // pickers that the rest of the class uses.
    auto pickers = [this](const char* caption, const char* group, const char* dateName, const char* timeName,
                          QDateEdit*& date, QTimeEdit*& time) {
        auto* box = new QGroupBox(QString::fromUtf8(caption), this);
        box->setObjectName(QString::fromLatin1(group));
        date = NewDatePicker(box, dateName);
        time = NewTimePicker(box, timeName);
        auto* row = new QHBoxLayout(box);
        row->addWidget(date, 1);
        row->addWidget(time, 1);
        return box;
    };
    QGroupBox* groupStart = pickers("Start", "groupStart", "dtPickerStartDate", "dtPickerStartTime",
                                    dtPickerStartDate, dtPickerStartTime);
    QGroupBox* groupFinish = pickers("Finish", "groupFinish", "dtPickerFinishDate", "dtPickerFinishTime",
                                     dtPickerFinishDate, dtPickerFinishTime);

    // Sets cmdOK and cmdCancel, so it must come before the connections and before the first
    // ValidateInsertLogTimes.
    QHBoxLayout* buttons = NewOKCancelRow(this, cmdOK, cmdCancel);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOKClick(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClick(); });

    StackEntryDialog(this, {groupConnectoidName, groupStart, groupFinish}, buttons);

    // The baseline for PickedOrStored: the stored values, and further down the seconds read back
    // from the filled pickers. Reading them back keeps any rounding or replacement by now in the
    // comparison.
    storedStart_ = CallLogEntry.Start;
    storedFinish_ = CallLogEntry.Finish;
    SetDatePickers(CallLogEntry.Start, dtPickerStartDate, dtPickerStartTime);
    SetDatePickers(CallLogEntry.Finish, dtPickerFinishDate, dtPickerFinishTime);
    shownStart_ = PickedSeconds(dtPickerStartDate, dtPickerStartTime);
    shownFinish_ = PickedSeconds(dtPickerFinishDate, dtPickerFinishTime);

    // The dial-up entries and "Unknown/Other"; the record's own entry when it is one of them.
    typConnectoidList list;
    GetConnectoidList(true, list);
    for (const auto& name : list.Names)
        if (!name.empty())
            cboConnectoidName->addItem(QString::fromStdString(name));
    // The fallback choice, made first: a stored name that is no longer in the list leaves
    // "Unknown/Other" selected, and OK then writes that name.
    cboConnectoidName->setCurrentIndex(
        cboConnectoidName->findText(QString::fromUtf8(UnknownOtherConnectoid.data(),
                                                      static_cast<qsizetype>(UnknownOtherConnectoid.size())),
                                    Qt::MatchExactly | Qt::MatchCaseSensitive));
    const int own = cboConnectoidName->findText(QString::fromStdString(CallLogEntry.Connectoid_Name),
                                                Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (own >= 0)
        cboConnectoidName->setCurrentIndex(own);

    // Connected after the pickers are filled, so no check runs while the stored and shown values
    // are only partly set.
    for (QDateEdit* date : {dtPickerStartDate, dtPickerFinishDate})
        connect(date, &QDateEdit::dateChanged, this, [this] { ValidateInsertLogTimes(); });
    for (QTimeEdit* time : {dtPickerStartTime, dtPickerFinishTime}) {
        connect(time, &QTimeEdit::timeChanged, this, [this] { ValidateInsertLogTimes(); });
        connect(time, &QTimeEdit::editingFinished, this, [this] { ValidateInsertLogTimes(); });
    }
    // A stored call that could not be confirmed by hand cannot be confirmed unchanged either.
    ValidateInsertLogTimes();
}

void TfrmInsertLog::showEvent(QShowEvent* event)
{
    // The base class may place the dialog itself when it is shown, so the centring comes after it.
    QDialog::showEvent(event);
    CentreOnScreen(this);
}

bool TfrmInsertLog::TimesCanBeConfirmed() const
{
    // What OK writes: the stored date-time where its pickers still show it, else the picked
    // one. So a stored call of five days and 0.8 s cannot be confirmed unchanged although its
    // pickers show five days. To the millisecond: a date-time's fraction of the day is seldom
    // exact in binary, and five days to the second must pass.
    const double start = PickedOrStored(dtPickerStartDate, dtPickerStartTime, storedStart_, shownStart_);
    const double finish = PickedOrStored(dtPickerFinishDate, dtPickerFinishTime, storedFinish_, shownFinish_);
    const double ms = (finish - start) * static_cast<double>(SecondsPerDay) * 1000.0;
    if (!std::isfinite(ms))
        return false;
    const std::int64_t length = std::llround(ms);
    // Both ends are allowed: a call of no length passes, and so do exactly five days, 432000000
    // ms. A finish 1 ms before the start fails.
    return length >= 0 && length <= FiveDays * 1000;
}

void TfrmInsertLog::ValidateInsertLogTimes()
{
    cmdOK->setEnabled(TimesCanBeConfirmed());
}

void TfrmInsertLog::cmdOKClick()
{
    // The method is public and can be called without a click, so it checks for itself; returning
    // here leaves the dialog open and the entry untouched.
    if (!cmdOK->isEnabled() || !TimesCanBeConfirmed())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor takes the wait cursor away on each way out of the method, an exception
    // included; override cursors stack, so each set needs its restore.
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;

    // Without a list of dial-up entries the box is empty: the entry keeps the name it came
    // with (the filter's, or the stored one), never an undefined one.
    std::string name = cboConnectoidName->currentIndex() >= 0 ? cboConnectoidName->currentText().toStdString()
                                                              : CallLogEntry.Connectoid_Name;
    if (name.empty())
        name = std::string(UnknownOtherConnectoid);
    // Cut before the costs are worked out, so that the call is priced under the very name the
    // entry keeps.
    CallLogEntry.Connectoid_Name = CutToCp1252Chars(name, typCallLogInformation::NameRoom);
    CallLogEntry.Start = PickedOrStored(dtPickerStartDate, dtPickerStartTime, storedStart_, shownStart_);
    CallLogEntry.Finish = PickedOrStored(dtPickerFinishDate, dtPickerFinishTime, storedFinish_, shownFinish_);
    typCostResult costs;
    // Priced anew on each OK, even when nothing was changed, so the costs the entry came with are
    // replaced.
    CalculateCost(CallLogEntry.Connectoid_Name, costs, CallLogEntry.Start, CallLogEntry.Finish);
    CallLogEntry.Cost_Including_Discount = costs.Cost_Including_Discount;
    CallLogEntry.Cost_Excluding_Discount = costs.Cost_Excluding_Discount;
    CallLogEntry.Mode = 0;
    // Must be set before accept, which calls done: otherwise done would overwrite Mode with -1.
    confirmed_ = true;
    accept();
}

void TfrmInsertLog::cmdCancelClick()
{
    reject();
}

// Without a confirmation only Mode changes; the entry's name, times and costs stay as they were
// given.
void TfrmInsertLog::done(int result)
{
    // Cancel, Esc and the title bar's close box all end here without a confirmed entry.
    if (!confirmed_)
        CallLogEntry.Mode = -1;
    QDialog::done(result);
}
