#pragma once
// The auto-window rule dialog: how a window title is compared, the text, what is done and the
// window-size constraint. The title can be typed or picked from the titles of the browser
// windows open now. It edits AutoWindowEntry under the hand-over of DialogCaption and
// InsertMode; in insert mode its OK stores the rule in the first free slot itself.
#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QPushButton;

class TfrmInsertAutoWindow : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInsertAutoWindow(QWidget* parent = nullptr);

    QComboBox* cboOperation = nullptr;
    QComboBox* cboWindowTitle = nullptr;
    QComboBox* cboAction = nullptr;
    QComboBox* cboConstraint = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    void cmdOKClick();
    void cmdCancelClick();
    void cboWindowTitleClick();
    void cboWindowTitleKeyUp();

    // The titles offered in the title list: every top-level window's title (cut to 78
    // characters) that holds "MICROSOFT" or "NETSCAPE" in any letter case, each once without
    // regard to case, sorted without regard to case.
    static std::vector<std::string> BrowserWindowTitles();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
};
