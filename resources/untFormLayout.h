#pragma once
// The frame pieces that KLOM's windows and entry dialogs are built from: naming a control, the
// dialog frame with its small font and help context, the section strip beside a window's pages,
// the stored-size rule and the OK / Cancel row of an entry dialog.
#include <QSize>
#include <QString>
#include <QStyle>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

class QDialog;
class QHBoxLayout;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTreeWidget;
class QWidget;

// Every control carries its own name as its objectName.
template <typename T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
template <typename T> T* Named(T* widget, const std::string& name)
{
    widget->setObjectName(QString::fromStdString(name));
    return widget;
}

// A dialog's frame: its name, a title bar with the system menu and the close button only, the
// help page F1 opens, and Enter as EnterPressesFocusedButton has it.
void SetDialogFrame(QDialog* form, const char* name, int helpContext);
// Enter (Return, or Enter on the keypad) with the focus on a push or tool button presses that
// button, Cancel included; with the focus anywhere else it is left to the dialog, which presses
// its default button (OK). Tool buttons and push buttons that are not auto-default ignore Enter
// themselves, so without this it would reach OK.
void EnterPressesFocusedButton(QDialog* dialog);
// The desktop's sans at 8 points, the size the windows' layouts and column shares were made
// for. Set it before any page is built: the pages place their rows for it.
void SetSmallFont(QWidget* form);

// The strip of sections beside a window's pages: large icons in one column on a fixed grid,
// one section selected at a time, captions not editable. The caller gives it its colour.
QListWidget* NewSectionList(QWidget* parent, QSize gridSize);
using typSection = std::pair<const char*, QStyle::StandardPixmap>;
void AddSections(QListWidget* list, std::initializer_list<typSection> sections);
// Runs onSelect with the selected section whenever the selection changes to one.
void OnSectionSelected(QListWidget* list, QWidget* receiver, std::function<void(QListWidgetItem*)> onSelect);

// A list in report style: a caption over each column, whole rows selected one at a time,
// nothing edited in place, column headers that neither stretch nor move and that take clicks
// only where a click sorts.
QTreeWidget* NewReportList(QWidget* parent, const char* name, std::initializer_list<const char*> columns,
                           bool columnClicks = false);

// A stored outer size that the screen cannot hold falls back, side by side, to the least size.
QSize StoredSizeOnScreen(int width, int height, QSize least);
// Puts the window in the middle of the primary screen's free area.
void CentreOnScreen(QWidget* window);

// The OK and Cancel buttons of an entry dialog in a row at its right: OK is the default button,
// which Enter presses unless another button has the focus (Enter on Cancel presses Cancel).
QHBoxLayout* NewOKCancelRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel);
// Stacks an entry dialog's groups over its button row; the dialog keeps the size they need.
void StackEntryDialog(QDialog* dialog, std::initializer_list<QWidget*> groups, QHBoxLayout* buttons);
