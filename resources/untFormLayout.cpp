#include "untFormLayout.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Watches the dialog itself: a key press reaches it only when the focused control left it
// unhandled, so a push button that presses itself on Enter never comes here.
class TEnterOnButton : public QObject {
public:
    static constexpr const char* Name = "EnterOnButton";
    explicit TEnterOnButton(QDialog* dialog) : QObject(dialog), dialog_(dialog)
    {
        setObjectName(QString::fromLatin1(Name));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != dialog_ || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || modifiers != Qt::NoModifier)
            return false;
        QWidget* focus = QApplication::focusWidget();
        auto* button = qobject_cast<QAbstractButton*>(focus);
        if (!button || (!qobject_cast<QPushButton*>(button) && !qobject_cast<QToolButton*>(button)) ||
            button->window() != dialog_ || !button->isEnabled() || !button->isVisible())
            return false;
        button->click();
        return true;
    }

private:
    QDialog* dialog_;
};

} // namespace

void EnterPressesFocusedButton(QDialog* dialog)
{
    // Once per dialog, however often its frame is set. Found by its name: without a meta-object
    // of its own, a search by its type would take any child of the dialog for it.
    if (dialog->findChild<QObject*>(QString::fromLatin1(TEnterOnButton::Name), Qt::FindDirectChildrenOnly))
        return;
    dialog->installEventFilter(new TEnterOnButton(dialog));
}

void SetDialogFrame(QDialog* form, const char* name, int helpContext)
{
    form->setObjectName(QString::fromLatin1(name));
    form->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    form->setProperty("helpContext", helpContext);
    EnterPressesFocusedButton(form);
}

void SetSmallFont(QWidget* form)
{
    QFont small = form->font();
    small.setPointSize(8);
    form->setFont(small);
}

QListWidget* NewSectionList(QWidget* parent, QSize gridSize)
{
    auto* list = Named(new QListWidget(parent), "listvSections");
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(32, 32));
    // Icon mode by default flows left to right, wraps and lets items be dragged; this call and the
    // next two override that.
    list->setMovement(QListView::Static);
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(false);
    list->setWordWrap(true);
    list->setGridSize(gridSize);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

void AddSections(QListWidget* list, std::initializer_list<typSection> sections)
{
    for (const auto& [caption, icon] : sections)
        new QListWidgetItem(list->style()->standardIcon(icon), QString::fromUtf8(caption), list);
}

void OnSectionSelected(QListWidget* list, QWidget* receiver, std::function<void(QListWidgetItem*)> onSelect)
{
    // receiver is the connection's context, so the callback ends with it. The signal also comes
    // when the selection is cleared; the empty check keeps onSelect from running without an item.
    QObject::connect(list, &QListWidget::itemSelectionChanged, receiver,
                     [list, onSelect = std::move(onSelect)] {
                         const auto selected = list->selectedItems();
                         if (!selected.isEmpty())
                             onSelect(selected.first());
                     });
}

QTreeWidget* NewReportList(QWidget* parent, const char* name, std::initializer_list<const char*> columns,
                           bool columnClicks)
{
    auto* list = Named(new QTreeWidget(parent), name);
    QStringList captions;
    for (const char* c : columns)
        captions << QString::fromUtf8(c);
    list->setHeaderLabels(captions);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSortingEnabled(false);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionsClickable(columnClicks);
    list->header()->setSectionsMovable(false);
    return list;
}

QSize StoredSizeOnScreen(int width, int height, QSize least)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the stored size is compared with itself and comes back unchanged. Otherwise
    // each side is judged alone: 1200 x 700 on a 1024 x 768 screen with a least size of 600 x 400
    // gives 600 x 700.
    const QSize screenSize = screen ? screen->size() : QSize(width, height);
    if (width > screenSize.width())
        width = least.width();
    if (height > screenSize.height())
        height = least.height();
    return {width, height};
}

void CentreOnScreen(QWidget* window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

QHBoxLayout* NewOKCancelRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel)
{
    ok = Named(new QPushButton(QStringLiteral("&OK"), dialog), "cmdOK");
    ok->setDefault(true);
    // With the focus on Cancel, Cancel is the button Enter presses, and it is drawn so.
    cancel = Named(new QPushButton(QStringLiteral("&Cancel"), dialog), "cmdCancel");
    cancel->setAutoDefault(true);
    EnterPressesFocusedButton(dialog);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return buttons;
}

void StackEntryDialog(QDialog* dialog, std::initializer_list<QWidget*> groups, QHBoxLayout* buttons)
{
    auto* layout = new QVBoxLayout(dialog);
    for (QWidget* group : groups)
        layout->addWidget(group);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
