/*
 * Builds a dialog that shows one log row in two groups of disabled line edits, with an OK button
 * below. The constructor creates the widgets, lays them out and then copies the row's texts in, so
 * the row is not needed afterwards. Showing the dialog only centres it.
 */
#include "untAutoWindowLogFurtherDetails.h"

#include "untFormLayout.h"

#include "untAutoWindowLog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAutoWindowLogFurtherDetails::TfrmAutoWindowLogFurtherDetails(const typAutoWindowLogRow& row,
                                                                 QWidget* parent)
    : QDialog(parent)
{
    SetDialogFrame(this, "frmAutoWindowLogFurtherDetails", 21);
    setWindowTitle(QStringLiteral("Further Details"));
    SetSmallFont(this);

    auto group = [this](const char* name, const char* caption) {
        auto* box = new QGroupBox(QString::fromUtf8(caption), this);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    // Adds one captioned line to a group's form and returns the edit, which the caller keeps for
    // filling later. The group box owns the edit, so the stored pointer must not be deleted.
    auto field = [](QGroupBox* box, QFormLayout* form, const char* name, const char* label) {
        // A line edit shows a window's title as the plain text it is, whatever it holds.
        auto* edit = new QLineEdit(box);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        edit->setEnabled(false);
        edit->setMinimumWidth(300);
        auto* caption = new QLabel(QString::fromUtf8(label), box);
        // QLabel otherwise guesses the format and could render a caption as rich text.
        caption->setTextFormat(Qt::PlainText);
        form->addRow(caption, edit);
        return edit;
    };
    QGroupBox* general = group("groupGeneral", "General");
    auto* generalForm = new QFormLayout(general);
    txtDateTime = field(general, generalForm, "txtDateTime", "Date / Time");
    txtEntry = field(general, generalForm, "txtEntry", "Entry");
    txtTitle = field(general, generalForm, "txtTitle", "Title");
    txtAction = field(general, generalForm, "txtAction", "Action");
    QGroupBox* debug = group("groupDebug", "Debug");
    auto* debugForm = new QFormLayout(debug);
    txtHandle = field(debug, debugForm, "txtHandle", "Handle");
    txtStyle = field(debug, debugForm, "txtStyle", "Style");
    txtExtendedStyle = field(debug, debugForm, "txtExtendedStyle", "Extended Style");
    txtInstance = field(debug, debugForm, "txtInstance", "Instance");

    // OK answers both Enter and Esc.
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(general);
    layout->addWidget(debug);
    layout->addWidget(btnOK, 0, Qt::AlignHCenter);
    // Holds the dialog at the size its layout asks for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Comes last because it writes through the edit pointers set above.
    FormShow(row);
}

void TfrmAutoWindowLogFurtherDetails::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnScreen(this);
}

// Called once from the constructor, not by the show event, so showing the dialog again does not
// refresh the texts.
void TfrmAutoWindowLogFurtherDetails::FormShow(const typAutoWindowLogRow& row)
{
    auto show = [](QLineEdit* edit, const std::string& text) {
        edit->setText(QString::fromStdString(text));
        // setText leaves the cursor at the end, which would scroll a long title to its tail;
        // position 0 shows its beginning.
        edit->setCursorPosition(0);
    };
    show(txtDateTime, row.DateTime);
    show(txtEntry, row.Entry);
    show(txtTitle, row.Title);
    show(txtAction, row.Action);
    show(txtHandle, row.HWND);
    show(txtStyle, row.Style);
    show(txtExtendedStyle, row.ExStyle);
    show(txtInstance, row.Instance);
}

// Closes the dialog with the Accepted result; nothing is written back to the row.
void TfrmAutoWindowLogFurtherDetails::btnOKClick()
{
    accept();
}
