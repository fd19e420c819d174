#pragma once
// The detail list of the call log as a model over the shown records. A row's texts are made
// only when the view asks for them, so a log of a million calls loads without making millions
// of texts; sorting orders an index by the stored values, never by the shown texts.
#include "untCallLogStats.h"

#include <QAbstractTableModel>

#include <string>
#include <string_view>
#include <vector>

// The text of the date, length and cost columns of a record that cannot be shown as a call
// (its hidden cost numbers read "0").
inline constexpr std::string_view InvalidRowText = "Invalid";

class TCallLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Columns in order; the last seven are never visible (exports and dialogs read them).
    enum Column {
        colStart,
        colFinish,
        colLength,
        colCostExc,
        colCostInc,
        colData,
        colMode,
        colRecordNumber,
        colCostExcNumber,
        colCostIncNumber,
        colDataNumber,
        colFinishDate,
        colConnectSpeed,
        colConnectoidName,
        ColumnCount
    };
    static const char* ColumnCaption(int column);
    static bool IsHiddenColumn(int column) { return column >= colRecordNumber; }

    explicit TCallLogModel(QObject* parent = nullptr);

    // Replaces the rows (in file order) and sorts them by the sort column's caption.
    // placesDetail / placesStatistics: Decimal_Places_Log_Detail / _Log_Statistics.
    void SetRows(std::vector<typCallLogRow> rows, std::vector<std::string> names, int placesDetail,
                 int placesStatistics, const std::string& sortColumn, bool ascending);
    void Clear();
    // Orders the rows by the column of that caption; rows with equal keys keep file order.
    // A caption that names no sortable column leaves the rows in file order.
    void Sort(const std::string& sortColumn, bool ascending);

    const typCallLogRow& Row(int row) const { return rows_[order_[static_cast<std::size_t>(row)]]; }
    const std::string& ConnectoidName(int row) const { return names_[Row(row).Name]; }
    // The text of a cell as the list shows it.
    std::string Text(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void Order(const std::string& sortColumn, bool ascending);

    std::vector<typCallLogRow> rows_;
    std::vector<std::string> names_;
    std::vector<std::uint32_t> order_; // list position -> index into rows_
    int placesDetail_ = 0;
    int placesStatistics_ = 0;
};
