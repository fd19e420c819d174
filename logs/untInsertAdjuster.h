#pragma once
// "Insert Adjuster" / "Properties": an adjustment of the call log, a record of no length that
// carries an amount of money. The dialog takes CallLogEntry and DialogCaption as the logs
// window set them and, on OK, sets CallLogEntry's start and finish to the picked moment, both
// costs to the amount and its Mode to 0; closed any other way it sets Mode -1.
#include <QDialog>

#include <cstdint>

class QDateEdit;
class QLineEdit;
class QPushButton;
class QTimeEdit;

class TfrmInsertAdjuster : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInsertAdjuster(QWidget* parent = nullptr);

    // Whether a typed character is kept in the amount: digits, "." and "," and Backspace.
    static bool txtCostKeyPress(QChar key);
    // The edit left: a number is shown again in the locale's currency decimals, anything else
    // becomes "0".
    void txtCostExit();
    void cmdOKClick();
    void cmdCancelClick();

    QDateEdit* dtPickerStartDate = nullptr;
    QTimeEdit* dtPickerStartTime = nullptr;
    QLineEdit* txtCost = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();

    double storedStart_ = 0.0;
    std::int64_t shownStart_ = 0;
    bool confirmed_ = false;
};
