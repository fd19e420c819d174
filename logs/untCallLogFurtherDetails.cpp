/*
 * Builds a fixed-size dialog of disabled, read-only fields and fills them once, in the
 * constructor, from one row of the call log model. The widgets must exist before FormShow runs,
 * because it writes through their pointers. Every field except the discount takes the model's own
 * cell text, while the discount is worked out here from the raw costs of the same row. Neither the
 * model nor the row number is kept, so sorting the log later does not change an open dialog.
 */
#include "untCallLogFurtherDetails.h"

#include "untFormLayout.h"

#include "untCallLogModel.h"

#include "untText.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmCallLogFurtherDetails::TfrmCallLogFurtherDetails(const TCallLogModel& log, int row, QWidget* parent)
    : QDialog(parent)
{
    SetDialogFrame(this, "frmCallLogFurtherDetails", 20);
    setWindowTitle(QStringLiteral("Further Details"));

    auto* group = new QGroupBox(QStringLiteral("General"), this);
    group->setObjectName(QStringLiteral("groupGeneral"));
    auto* form = new QFormLayout(group);
    // Creates one labelled row of the form. The edit is a child of group, so Qt deletes it with
    // the dialog and the member pointers own nothing.
    auto field = [&](const char* name, const char* label) {
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        edit->setEnabled(false);
        edit->setMinimumWidth(220);
        form->addRow(new QLabel(QString::fromUtf8(label), group), edit);
        return edit;
    };
    txtConnectoidName = field("txtConnectoidName", "Connectoid Name");
    txtConnectSpeed = field("txtConnectSpeed", "Connect Speed");
    txtStart = field("txtStart", "Start");
    txtFinish = field("txtFinish", "Finish");
    txtLength = field("txtLength", "Length of Call");
    txtCostExc = field("txtCostExc", "Cost (excluding discounts)");
    txtCostInc = field("txtCostInc", "Cost (including discounts)");
    txtDiscount = field("txtDiscount", "Discount (%)");
    txtDT = field("txtDT", "Data Transferred");
    txtMode = field("txtMode", "Mode");

    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(btnOK, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // row has to be an existing list position, because the model's Row indexes without a range
    // check.
    FormShow(log, row);
}

void TfrmCallLogFurtherDetails::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the screen, wherever the logs window stands.
    CentreOnScreen(this);
}

void TfrmCallLogFurtherDetails::FormShow(const TCallLogModel& log, int row)
{
    auto text = [&](int column) { return QString::fromStdString(log.Text(row, column)); };
    txtConnectoidName->setText(text(TCallLogModel::colConnectoidName));
    txtConnectSpeed->setText(text(TCallLogModel::colConnectSpeed));
    txtStart->setText(text(TCallLogModel::colStart));
    // The full finish with its date, not colFinish, which gives the time alone.
    txtFinish->setText(text(TCallLogModel::colFinishDate));
    txtLength->setText(text(TCallLogModel::colLength));
    txtCostExc->setText(text(TCallLogModel::colCostExc));
    txtCostInc->setText(text(TCallLogModel::colCostInc));
    txtDT->setText(text(TCallLogModel::colData));
    txtMode->setText(text(TCallLogModel::colMode));

    // A call that cost nothing before discount divides by one: its discount shows as 100.
    const typCallLogRow& call = log.Row(row);
    const double exc = call.Cost_Excluding_Discount == 0.0 ? 1.0 : call.Cost_Excluding_Discount;
    const double inc = call.Cost_Including_Discount;
    // Costs of 2.00 before and 1.50 after discount give 100 - 0.75 * 100 = 25.
    txtDiscount->setText(QString::fromStdString(FormatPlainNumber(0, 100.0 - inc / exc * 100.0)));
}
