/*
 * Builds the modal About dialog wholly in its constructor: version line, maker link, credits,
 * legal text and OK button. The constructor also switches off the main window's auto-hide and
 * window menu items, and FormClose switches them back on. Both finishing the dialog and destroying
 * it lead to FormClose, and a flag lets only the first call do the work.
 */
#include "untSplash.h"

#include "untHelp.h"
#include "untHyperlinkLabel.h"
#include "untMainLink.h"
#include "untResources.h"
#include "untSettings.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef KLOM_MAKER_HOME_PAGE_URL
#define KLOM_MAKER_HOME_PAGE_URL "http://www.klom.example.org/"
#endif

TfrmSplash* frmSplash = nullptr;

namespace {

constexpr int kHelpContext = 1;

QFrame* Separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

TfrmSplash::TfrmSplash(QWidget* parent) : QDialog(parent)
{
    InitKlomResources();
    setObjectName("frmSplash");
    setProperty("helpContext", kHelpContext);
    setWindowTitle("About");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a dialog border: not sizeable
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(":/icons/klom.png").pixmap(32, 32));
    icon->setAlignment(Qt::AlignHCenter);
    layout->addWidget(icon);

    auto* name = new QLabel("KLOM", this);
    QFont big = name->font();
    big.setBold(true);
    // Scaled from the dialog's own font, so the name keeps its proportion to the other text: a 10
    // point font gives 16 points.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    name->setFont(big);
    name->setAlignment(Qt::AlignHCenter);
    layout->addWidget(name);

    // A placeholder text; the constructor's last statement puts the real version in its place.
    txtVersion = new QLabel("Version x.xx", this);
    txtVersion->setObjectName("txtVersion");
    txtVersion->setAlignment(Qt::AlignHCenter);
    layout->addWidget(txtVersion);

    lblMaker = new THyperlinkLabel("Tessivane", KLOM_MAKER_HOME_PAGE_URL, this);
    lblMaker->setObjectName("lblMaker");
    lblMaker->setAlignment(Qt::AlignHCenter);
    layout->addWidget(lblMaker);

    layout->addWidget(Separator(this));
    for (const char* credit :
         {"Internet protocols: Qt Network, with KLOM's own POP3 and HTTP clients",
          "LCD display: KLOM's own dot-matrix label", "Tray icons: Qt's notification-area icon",
          "Hyperlink label: KLOM's own"}) {
        auto* line = new QLabel(credit, this);
        line->setAlignment(Qt::AlignHCenter);
        layout->addWidget(line);
    }
    layout->addWidget(Separator(this));
    auto* legal = new QLabel("KLOM is provided \"as is\", without warranty of any kind.\n"
                             "See the file LICENSE that came with the program for the terms of use.",
                             this);
    legal->setAlignment(Qt::AlignHCenter);
    layout->addWidget(legal);

    btnOK = new QPushButton("&OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    layout->addWidget(btnOK, 0, Qt::AlignHCenter);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSplash::btnOKClick);
    // QDialog emits finished after accept and reject alike, so OK, Escape and the close box all
    // reach FormClose without handlers of their own.
    connect(this, &QDialog::finished, this, &TfrmSplash::FormClose);

    // FormCreate: the main window's auto-hide and window items stay off while this is open.
    if (MainWindowLink) {
        MainWindowLink->SetAutoHideEnabled(false);
        MainWindowLink->SetWindowMenuItemsEnabled(false);
    }
    txtVersion->setText(QString("Version ") + KLOMVersion);
}

TfrmSplash::~TfrmSplash()
{
    // Covers a dialog deleted without having been finished. After an ordinary close closed_ is
    // already true and the call returns at once.
    FormClose();
}

void TfrmSplash::btnOKClick()
{
    accept();
}

void TfrmSplash::FormClose()
{
    // Both the finished signal and the destructor come here. A second restore could switch the
    // main window's items on while something opened later wants them off.
    if (closed_)
        return;
    closed_ = true;
    if (MainWindowLink) {
        MainWindowLink->SetAutoHideEnabled(true);
        MainWindowLink->SetWindowMenuItemsEnabled(true);
    }
}

