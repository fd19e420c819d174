#pragma once
// The charge-band dialog: a band's dial-up entry, its time period, its days, its free minutes
// and its charge per minute. It edits CostingEntry under the hand-over of DialogCaption and
// InsertMode; in insert mode its OK stores the band in the first free slot itself.
#include <QDialog>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// An up-down control bound to an edit: each click moves the edit's number by one within the
// range, without wrapping, and then runs the click handler.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(QLineEdit* associate, int min, int max, QWidget* parent);

    int Position() const { return position; }
    void SetPosition(int value) { position = value; }
    // A click on the upper (up) or lower arrow.
    void Click(bool up);

    std::function<void()> onClick;
    QToolButton* btnUp = nullptr;
    QToolButton* btnDown = nullptr;

private:
    QLineEdit* associate;
    int min;
    int max;
    int position = 0;
};

class TfrmInsertCosting : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInsertCosting(QWidget* parent = nullptr);

    QComboBox* cboConnectoidName = nullptr;
    QLineEdit* txtStartHours = nullptr;
    QLineEdit* txtStartMinutes = nullptr;
    QLineEdit* txtStartSeconds = nullptr;
    QLineEdit* txtFinishHours = nullptr;
    QLineEdit* txtFinishMinutes = nullptr;
    QLineEdit* txtFinishSeconds = nullptr;
    TUpDown* udStartHours = nullptr;
    TUpDown* udStartMinutes = nullptr;
    TUpDown* udStartSeconds = nullptr;
    TUpDown* udFinishHours = nullptr;
    TUpDown* udFinishMinutes = nullptr;
    TUpDown* udFinishSeconds = nullptr;
    QCheckBox* chkMonday = nullptr;
    QCheckBox* chkTuesday = nullptr;
    QCheckBox* chkWednesday = nullptr;
    QCheckBox* chkThursday = nullptr;
    QCheckBox* chkFriday = nullptr;
    QCheckBox* chkSaturday = nullptr;
    QCheckBox* chkSunday = nullptr;
    QLineEdit* txtFreeMinutes = nullptr;
    QLineEdit* txtCharge = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    void FormShow();
    void FormActivate();
    void cmdOKClick();
    void cmdCancelClick();
    void udStartHoursClick();
    void udStartMinutesClick();
    void udStartSecondsClick();
    void udFinishHoursClick();
    void udFinishMinutesClick();
    void udFinishSecondsClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void ValidateChargeBandInput();
    // Key release in a time edit: an empty text becomes "0", a number above the part's
    // largest value becomes that value.
    void TimeKeyUp(QLineEdit* edit, int largest);
    // Leaving an edit: a text that is not a number becomes "0".
    static void NumberExit(QLineEdit* edit);
    // An up-down click has moved its edit within -1..wrap: wrap ends at 0, -1 at wrap - 1.
    void TimeUpDownClick(TUpDown* upDown, QLineEdit* edit, int wrap);
    // The time of a row of edits as OK reads it: a part that is empty or not a whole number
    // counts as 0, one above its largest value as that value.
    static double ReadTime(const QLineEdit* hours, const QLineEdit* minutes, const QLineEdit* seconds);

    bool timesFilled = false;
    // A stored time is kept as it is, to the millisecond, unless the user changed its row.
    bool startEdited = false;
    bool finishEdited = false;
};
