#pragma once
// "Insert Log Entry" / "Properties": a call of the call log entered or edited by hand. The
// dialog takes CallLogEntry and DialogCaption as the logs window set them and, on OK, fills
// CallLogEntry's name, start, finish and both costs (priced with the charge bands in force
// now) and sets its Mode to 0; closed any other way it sets Mode -1. It writes no file.
#include <QDialog>

#include <cstdint>

class QComboBox;
class QDateEdit;
class QPushButton;
class QTimeEdit;

// Date-times of the call log (days since 30 December 1899) and the pickers' dates and times.
// A picker holds whole seconds; a value that is no date-time the pickers can show gives the
// clock's now.
void SetDatePickers(double dateTime, QDateEdit* date, QTimeEdit* time);
// Trunc(date) + TimeOfDay(time), in whole seconds since 30 December 1899.
std::int64_t PickedSeconds(const QDateEdit* date, const QTimeEdit* time);
// Trunc(date) + TimeOfDay(time) as a date-time.
double PickedDateTime(const QDateEdit* date, const QTimeEdit* time);
// The picked date-time, or the stored one when the pickers still show the seconds `shown`
// that they were given for it: an unchanged moment is written back exactly as it was stored.
double PickedOrStored(const QDateEdit* date, const QTimeEdit* time, double stored, std::int64_t shown);
// The date and time pickers of the program's formats ("dd/MM/yy", "hh:mm:ss" with the locale's
// separators).
QDateEdit* NewDatePicker(QWidget* parent, const char* name);
QTimeEdit* NewTimePicker(QWidget* parent, const char* name);

class TfrmInsertLog : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInsertLog(QWidget* parent = nullptr);

    // Enables OK exactly when the picked finish is not before the picked start and at most
    // five days after it, compared in whole seconds.
    void ValidateInsertLogTimes();
    void cmdOKClick();
    void cmdCancelClick();

    QComboBox* cboConnectoidName = nullptr;
    QDateEdit* dtPickerStartDate = nullptr;
    QTimeEdit* dtPickerStartTime = nullptr;
    QDateEdit* dtPickerFinishDate = nullptr;
    QTimeEdit* dtPickerFinishTime = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormCreate();
    // Whether the start and finish that OK would write lie in order and at most five days apart.
    bool TimesCanBeConfirmed() const;

    double storedStart_ = 0.0;
    double storedFinish_ = 0.0;
    std::int64_t shownStart_ = 0;
    std::int64_t shownFinish_ = 0;
    bool confirmed_ = false;
};
