#pragma once
// The further-detail dialog: a dial-up entry, one of the eight options and its value (a number,
// or Yes/No for the three options that apply the discount). It edits FurtherDetailEntry under
// the hand-over of DialogCaption and InsertMode; in insert mode its OK stores the entry in the
// first free slot itself.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmInsertCostingFurtherDetail : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInsertCostingFurtherDetail(QWidget* parent = nullptr);

    QComboBox* cboConnectoidName = nullptr;
    QComboBox* cboOption = nullptr;
    QLabel* lblValue = nullptr;
    QLineEdit* txtValue = nullptr;
    QCheckBox* chkValue = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void cboOptionChange();
    void btnOKClick();
    void btnCancelClick();

    // Whether an option's value is Yes/No rather than a number.
    static bool IsSwitchOption(const std::string& option);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
};
