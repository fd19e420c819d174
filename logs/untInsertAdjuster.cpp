/*
 * Lets the user enter or change one adjustment held in the global CallLogEntry, which must be
 * filled, with DialogCaption, before the dialog is constructed. FormCreate copies the start and
 * the amount into the controls. cmdOKClick writes them back as one moment and one amount, and done
 * leaves Mode at -1 unless OK was confirmed, so the caller reads the outcome from Mode after exec.
 */
#include "untInsertAdjuster.h"

#include "untFormLayout.h"

#include "untInsertLog.h"

#include "untTables.h"
#include "untText.h"

#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The amount of the edit's text: a number that is finite, else 0.
double Amount(const std::string& text)
{
    // StrToFloatLocal is reached only by text that IsValidNumber accepts; an empty or half-typed
    // amount that it rejects counts as 0.
    if (!IsValidNumber(text))
        return 0.0;
    const double value = StrToFloatLocal(text);
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

TfrmInsertAdjuster::TfrmInsertAdjuster(QWidget* parent) : QDialog(parent)
{
    FormCreate();
}

void TfrmInsertAdjuster::FormCreate()
{
    SetDialogFrame(this, "frmInsertAdjuster", 20);
    setWindowTitle(QString::fromStdString(DialogCaption));
    SetSmallFont(this);

    auto* groupStartFinish = new QGroupBox(QStringLiteral("Start / Finish"), this);
    groupStartFinish->setObjectName(QStringLiteral("groupStartFinish"));
    dtPickerStartDate = NewDatePicker(groupStartFinish, "dtPickerStartDate");
    dtPickerStartTime = NewTimePicker(groupStartFinish, "dtPickerStartTime");
    auto* pickers = new QHBoxLayout(groupStartFinish);
    pickers->addWidget(dtPickerStartDate, 1);
    pickers->addWidget(dtPickerStartTime, 1);

    auto* groupCost = new QGroupBox(QStringLiteral("Cost"), this);
    groupCost->setObjectName(QStringLiteral("groupCost"));
    txtCost = new QLineEdit(groupCost);
    txtCost->setObjectName(QStringLiteral("txtCost"));
    txtCost->installEventFilter(this);
    (new QVBoxLayout(groupCost))->addWidget(txtCost);

    QHBoxLayout* buttons = NewOKCancelRow(this, cmdOK, cmdCancel);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOKClick(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClick(); });

    StackEntryDialog(this, {groupStartFinish, groupCost}, buttons);

    // The stored start is kept in full, because the pickers hold whole seconds.
    storedStart_ = CallLogEntry.Start;
    SetDatePickers(CallLogEntry.Start, dtPickerStartDate, dtPickerStartTime);
    // Read back from the pickers, not computed from Start, so the comparison in PickedOrStored
    // holds until the user changes something.
    shownStart_ = PickedSeconds(dtPickerStartDate, dtPickerStartTime);
    const double amount =
        std::isfinite(CallLogEntry.Cost_Including_Discount) ? CallLogEntry.Cost_Including_Discount : 0.0;
    txtCost->setText(QString::fromStdString(FormatPlainNumber(0, amount)));
}

void TfrmInsertAdjuster::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnScreen(this);
}

bool TfrmInsertAdjuster::txtCostKeyPress(QChar key)
{
    // isDigit is also true for digits of other scripts, such as U+0661; the test below 128 sends
    // those to the second branch, which refuses them.
    return key.isDigit() && key.unicode() < 128 ? true : key == u'.' || key == u',' || key == u'\b';
}

bool TfrmInsertAdjuster::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtCost) {
        if (event->type() == QEvent::KeyPress) {
            // Only typed characters are filtered; keys without text (arrows, Delete) edit as usual.
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            // Control characters are not printable and go on to the edit. Returning true swallows
            // a refused character. Pasted text does not pass here; IsValidNumber judges it later.
            if (!text.isEmpty() && text.at(0).isPrint() && !txtCostKeyPress(text.at(0)))
                return true;
        } else if (event->type() == QEvent::FocusOut) {
            txtCostExit();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmInsertAdjuster::txtCostExit()
{
    const std::string text = txtCost->text().toStdString();
    txtCost->setText(IsValidNumber(text) ? QString::fromStdString(FormatPlainNumber(0, Amount(text)))
                                         : QStringLiteral("0"));
}

void TfrmInsertAdjuster::cmdOKClick()
{
    const double moment = PickedOrStored(dtPickerStartDate, dtPickerStartTime, storedStart_, shownStart_);
    // Parsed again here, so the result does not depend on txtCostExit having run.
    const double amount = Amount(txtCost->text().toStdString());
    CallLogEntry.Start = moment;
    CallLogEntry.Finish = moment;
    CallLogEntry.Cost_Including_Discount = amount;
    CallLogEntry.Cost_Excluding_Discount = amount;
    CallLogEntry.Mode = 0;
    // Must be set before accept, which ends in done; otherwise done would turn Mode into -1.
    confirmed_ = true;
    accept();
}

void TfrmInsertAdjuster::cmdCancelClick()
{
    reject();
}

void TfrmInsertAdjuster::done(int result)
{
    if (!confirmed_)
        CallLogEntry.Mode = -1;
    QDialog::done(result);
}
