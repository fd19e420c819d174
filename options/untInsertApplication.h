#pragma once
// The application dialog: a program file (chosen with the file chooser only), its folder, its
// parameters and when it is started and ended. It edits ApplicationEntry under the hand-over
// of DialogCaption and InsertMode; in insert mode the chooser opens at once, and OK stores the
// entry in the first free slot itself.
#include <QDialog>

#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmInsertApplication : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInsertApplication(QWidget* parent = nullptr);

    QLineEdit* txtLocation = nullptr;
    QPushButton* cmdLocation = nullptr;
    QLineEdit* txtWorkingDirectory = nullptr;
    QLineEdit* txtParameters = nullptr;
    QComboBox* cboWindowState = nullptr;
    QComboBox* cboExecute = nullptr;
    QComboBox* cboClose = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    void cmdLocationClick();
    void cmdOKClick();
    void cmdCancelClick();

    // The folder of a program file, without its trailing separator except for the root.
    static std::string FolderOf(const std::string& file);
    // A file the program can start: a regular file with an execute bit.
    static bool IsProgramFile(const std::string& file);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
};
