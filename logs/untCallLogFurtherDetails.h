#pragma once
// "Further Details": the read-only details of one call of the logs window's detail list.
#include <QDialog>

class QLineEdit;
class QPushButton;
class TCallLogModel;

class TfrmCallLogFurtherDetails : public QDialog {
    Q_OBJECT
public:
    // Shows row `row` (a list position) of the detail list.
    TfrmCallLogFurtherDetails(const TCallLogModel& log, int row, QWidget* parent = nullptr);

    QLineEdit* txtConnectoidName = nullptr;
    QLineEdit* txtConnectSpeed = nullptr;
    QLineEdit* txtStart = nullptr;
    QLineEdit* txtFinish = nullptr;
    QLineEdit* txtLength = nullptr;
    QLineEdit* txtCostExc = nullptr;
    QLineEdit* txtCostInc = nullptr;
    QLineEdit* txtDiscount = nullptr;
    QLineEdit* txtDT = nullptr;
    QLineEdit* txtMode = nullptr;
    QPushButton* btnOK = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow(const TCallLogModel& log, int row);
};
