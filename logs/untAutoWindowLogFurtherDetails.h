#pragma once
// "Further Details": the read-only details of one record of the auto-window log, copied from
// the selected row of the logs window's auto-window detail list.
#include <QDialog>

struct typAutoWindowLogRow;
class QLineEdit;
class QPushButton;

class TfrmAutoWindowLogFurtherDetails : public QDialog {
    Q_OBJECT
public:
    TfrmAutoWindowLogFurtherDetails(const typAutoWindowLogRow& row, QWidget* parent = nullptr);

    void btnOKClick();

    QLineEdit* txtDateTime = nullptr;
    QLineEdit* txtEntry = nullptr;
    QLineEdit* txtTitle = nullptr;
    QLineEdit* txtAction = nullptr;
    QLineEdit* txtHandle = nullptr;
    QLineEdit* txtStyle = nullptr;
    QLineEdit* txtExtendedStyle = nullptr;
    QLineEdit* txtInstance = nullptr;
    QPushButton* btnOK = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow(const typAutoWindowLogRow& row);
};
