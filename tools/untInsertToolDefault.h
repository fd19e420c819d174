#pragma once
// The entry dialog of the finger and ping lists: a host (for finger a user, an at sign and a
// host), a description and the list's default mark. It works on the hand-over globals:
// DialogCaption, InsertMode, ToolName ("Finger" or "Ping": the list an insert goes into) and
// the transfer record ToolEntry.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmInsertToolDefault : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInsertToolDefault(QWidget* parent = nullptr);

    void txtHostKeyUp();
    void cmdOKClick();
    void cmdCancelClick();

    QLabel* lblHostIPAddress = nullptr;
    QLineEdit* txtHost = nullptr;
    QLineEdit* txtDescription = nullptr;
    QCheckBox* chkDefault = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
};
