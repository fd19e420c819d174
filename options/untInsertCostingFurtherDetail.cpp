#include "untInsertCostingFurtherDetail.h"

#include "untEntryControls.h"

#include "untCost.h"
#include "untTables.h"
#include "untText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmInsertCostingFurtherDetail::TfrmInsertCostingFurtherDetail(QWidget* parent) : QDialog(parent)
{
    SetDialogFrame(this, "frmInsertCostingFurtherDetail", 31);

    auto* grid = new QGridLayout;
    cboConnectoidName = Named(new QComboBox(this), "cboConnectoidName");
    cboOption = Named(new QComboBox(this), "cboOption");
    for (std::string_view option : FurtherDetailOptions)
        cboOption->addItem(QString::fromUtf8(option.data(), static_cast<int>(option.size())));
    lblValue = Named(new QLabel(QStringLiteral("Value"), this), "lblValue");
    txtValue = Named(new QLineEdit(QStringLiteral("0"), this), "txtValue");
    txtValue->setMaxLength(10);
    chkValue = Named(new QCheckBox(QStringLiteral("Value"), this), "chkValue");
    chkValue->setLayoutDirection(Qt::RightToLeft); // the caption on the left of the box
    chkValue->setEnabled(false);
    lblValue->setBuddy(txtValue);
    grid->addWidget(new QLabel(QStringLiteral("Connectoid Name"), this), 0, 0);
    grid->addWidget(cboConnectoidName, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Option"), this), 1, 0);
    grid->addWidget(cboOption, 1, 1, 1, 3);
    grid->addWidget(lblValue, 2, 0);
    grid->addWidget(txtValue, 2, 1);
    grid->addWidget(chkValue, 2, 2);
    grid->setColumnStretch(3, 1);
    new TEditRules(txtValue, MoneyKeys, nullptr, [this] {
        if (!IsValidNumber(S(txtValue->text())))
            txtValue->setText(QStringLiteral("0"));
    });
    connect(cboOption, &QComboBox::currentIndexChanged, this, [this] { cboOptionChange(); });

    btnOK = Named(new QPushButton(QStringLiteral("&OK"), this), "btnOK");
    btnOK->setDefault(true);
    btnCancel = Named(new QPushButton(QStringLiteral("&Cancel"), this), "btnCancel");
    btnCancel->setAutoDefault(true);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
    setFixedSize(464, 155);

    FormCreate();
}

void TfrmInsertCostingFurtherDetail::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnScreen(this);
}

bool TfrmInsertCostingFurtherDetail::IsSwitchOption(const std::string& option)
{
    return option == OptionDiscountOnMinimumCharge || option == OptionDiscountOnMaximumCharge ||
           option == OptionDiscountOnConnectionCharge;
}

void TfrmInsertCostingFurtherDetail::FormCreate()
{
    setWindowTitle(Q(DialogCaption));
    FillConnectoidNames(cboConnectoidName, FurtherDetailEntry.Connectoid_Name);
    {
        // Signals are held back while the option is selected; the call at the end of FormCreate
        // sets the enabled states once. That call is needed anyway, as selecting the index that is
        // already current sends no signal.
        const QSignalBlocker quiet(cboOption);
        cboOption->setCurrentIndex(0);
        // An option text that is not in the list, even if only its case differs, leaves the first
        // option selected.
        const int found =
            cboOption->findText(Q(FurtherDetailEntry.Option), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found >= 0)
            cboOption->setCurrentIndex(found);
    }
    // The stored text, not the option, decides which control is filled. "Yes" and "No" must match
    // exactly; any other text goes to the edit. In insert mode the edit keeps "0" and the box
    // stays clear.
    if (!InsertMode) {
        if (FurtherDetailEntry.Value == "Yes")
            chkValue->setChecked(true);
        else if (FurtherDetailEntry.Value == "No")
            chkValue->setChecked(false);
        else
            txtValue->setText(Q(FurtherDetailEntry.Value));
    }
    cboOptionChange();
}

// Changes only the enabled states. Both controls keep their contents, so choosing another option
// and coming back loses nothing typed.
void TfrmInsertCostingFurtherDetail::cboOptionChange()
{
    const bool isSwitch = IsSwitchOption(S(cboOption->currentText()));
    txtValue->setEnabled(!isSwitch);
    lblValue->setEnabled(!isSwitch);
    chkValue->setEnabled(isSwitch);
}

void TfrmInsertCostingFurtherDetail::btnOKClick()
{
    // The shared entry is changed only from here on, so Cancel leaves it as it was.
    FurtherDetailEntry.Connectoid_Name = S(cboConnectoidName->currentText());
    FurtherDetailEntry.Option = S(cboOption->currentText());
    if (IsSwitchOption(FurtherDetailEntry.Option)) {
        // The same two words that FormCreate looks for when the entry is opened again.
        FurtherDetailEntry.Value = chkValue->isChecked() ? "Yes" : "No";
    } else {
        // Never empty: an empty Value would mark the slot free.
        const std::string text = S(txtValue->text());
        FurtherDetailEntry.Value = IsValidNumber(text) ? text : "0";
    }
    // Outside insert mode the result is handed back in FurtherDetailEntry alone; no slot is
    // written here.
    if (InsertMode) {
        const int slot = FindFreeFurtherDetailSlot();
        // Slots in use here count from 1, so 0 or less is not taken as an index.
        if (slot > 0)
            FurtherDetailEntries[slot] = FurtherDetailEntry;
    }
    accept();
}

void TfrmInsertCostingFurtherDetail::btnCancelClick()
{
    reject();
}
