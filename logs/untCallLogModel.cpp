/*
 * Serves the call records to Qt views through an index, order_, that maps list positions to stored
 * rows. SetRows stores the rows and builds the index, and Sort rebuilds only the index, so the
 * rows themselves stay in file order. When a view asks for a cell, data checks the request and
 * Text looks the row up through the index and formats it. Any change to the rows or the index has
 * to happen between the matching Qt begin and end notifications.
 */
#include "untCallLogModel.h"

#include "untText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// The position of a caption is its column number: Order searches this table and uses the result as
// a Column value. The sequence must therefore match the enum, and a new column needs its caption
// at the same place.
const char* const Captions[TCallLogModel::ColumnCount] = {
    "Start",       "Finish",      "Length",        "Cost (exc.)",     "Cost (inc.)",
    "Data",        "Mode",        "Record_Number", "Cost_Exc_Number", "Cost_Inc_Number",
    "Data_Number", "Finish_Date", "Connect_Speed", "Connectoid_Name"};

std::int64_t Seconds(double dateTime)
{
    return std::llround(dateTime * 86400.0);
}

// Position of each mode's text in byte order ("Adjust" < "Auto" < "Discon" < "ERROR" <
// "Edit" < "Insert" < "Rcvrd"), so that modes sort as their texts do.
int ModeRank(std::int32_t mode)
{
    // Rank 3 is left out of the table because it belongs to "ERROR", between "Discon" (2) and
    // "Edit" (4); modes outside 0 to 5 get it.
    static constexpr int ranks[] = {1, 5, 4, 0, 6, 2}; // Auto Insert Edit Adjust Rcvrd Discon
    return mode >= 0 && mode < 6 ? ranks[mode] : 3;
}

} // namespace

const char* TCallLogModel::ColumnCaption(int column)
{
    return column >= 0 && column < ColumnCount ? Captions[column] : "";
}

TCallLogModel::TCallLogModel(QObject* parent) : QAbstractTableModel(parent) {}

// The Name of each row must be a valid position in names, since the lookups in names_ have no
// range check.
void TCallLogModel::SetRows(std::vector<typCallLogRow> rows, std::vector<std::string> names, int placesDetail,
                            int placesStatistics, const std::string& sortColumn, bool ascending)
{
    beginResetModel();
    rows_ = std::move(rows);
    names_ = std::move(names);
    placesDetail_ = placesDetail;
    placesStatistics_ = placesStatistics;
    // Runs before the reset ends because rowCount counts order_, and views read the model again as
    // soon as endResetModel signals.
    Order(sortColumn, ascending);
    endResetModel();
}

void TCallLogModel::Clear()
{
    beginResetModel();
    rows_.clear();
    rows_.shrink_to_fit();
    names_.clear();
    order_.clear();
    order_.shrink_to_fit();
    endResetModel();
}

// Views keep selections and the current cell as persistent indexes, which hold list positions.
// They have to be moved along with their records, or a selection would end up on a different call.
void TCallLogModel::Sort(const std::string& sortColumn, bool ascending)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal, since its receivers may create persistent indexes in response to it.
    // The record behind each one is noted before Order overwrites order_.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::uint32_t> records;
    records.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before)
        records.push_back(order_[static_cast<std::size_t>(index.row())]);

    Order(sortColumn, ascending);

    if (!before.isEmpty()) {
        // The inverse of order_, from record to list position. If the new order is {2, 0, 1},
        // position becomes {1, 2, 0}, so an index that pointed at record 2 moves to list row 0.
        std::vector<std::uint32_t> position(order_.size());
        for (std::size_t i = 0; i < order_.size(); ++i)
            position[order_[i]] = static_cast<std::uint32_t>(i);
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i)
            after.push_back(
                index(static_cast<int>(position[records[static_cast<std::size_t>(i)]]), before[i].column()));
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TCallLogModel::Order(const std::string& sortColumn, bool ascending)
{
    // With no match the search gives ColumnCount, which the switch below sends to its default, so
    // valid rows tie and keep file order among themselves.
    const int column = static_cast<int>(std::find(std::begin(Captions), std::end(Captions), sortColumn) -
                                        std::begin(Captions));
    // Invalid rows lead an ascending list and end a descending one, except under Data and Mode,
    // where their stored values count.
    auto key = [column](const typCallLogRow& row) -> double {
        // An invalid row has no date or cost to order by: it comes before every call.
        if (row.Invalid && column != colData && column != colMode)
            return -std::numeric_limits<double>::infinity();
        switch (column) {
        case colStart:
            return static_cast<double>(Seconds(row.Start));
        case colFinish:
            return static_cast<double>(Seconds(row.Finish));
        case colLength:
            return static_cast<double>(CallLogLengthSeconds(row.Start, row.Finish));
        case colCostExc:
            return row.Cost_Excluding_Discount;
        case colCostInc:
            return row.Cost_Including_Discount;
        case colData:
            return static_cast<double>(row.Data_Transferred);
        case colMode:
            return ModeRank(row.Mode);
        default:
            return 0.0;
        }
    };

    // The keys once, then an index sorted by (key, file position): ties keep file order in
    // either direction, as a stable sort of the file's order would leave them.
    std::vector<std::pair<double, std::uint32_t>> keyed(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i)
        keyed[i] = {key(rows_[i]), static_cast<std::uint32_t>(i)};
    // The pair's own comparison takes the key first and the file position second, which settles
    // ties.
    if (ascending)
        std::sort(keyed.begin(), keyed.end());
    else
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            // Only the key is reversed. Keys 5, 7, 5 give the order 1, 0, 2, while reversing the
            // whole pair would give 1, 2, 0 and turn the tied rows round.
            return a.first > b.first || (a.first == b.first && a.second < b.second);
        });
    order_.resize(rows_.size());
    for (std::size_t i = 0; i < keyed.size(); ++i)
        order_[i] = keyed[i].second;
}

std::string TCallLogModel::Text(int row, int column) const
{
    // The lookup is unchecked, so row must be a current list position; data tests this before it
    // calls here.
    const typCallLogRow& r = Row(row);
    if (r.Invalid) {
        switch (column) {
        case colStart:
        case colFinish:
        case colLength:
        case colCostExc:
        case colCostInc:
        case colFinishDate:
            return std::string(InvalidRowText);
        case colCostExcNumber:
        case colCostIncNumber:
            // Read back as numbers (sums, exports): a row counted nowhere adds nothing.
            return "0";
        // The other columns of an invalid row, such as Data, Mode and the record number, still
        // show what is stored.
        default:
            break;
        }
    }
    switch (column) {
    case colStart:
        return DateTimeToStrFull(r.Start);
    case colFinish:
        return TimeToStr(r.Finish);
    case colLength:
        // Uses the same whole seconds as the sort key, so shown lengths and their order agree; the
        // division turns them back into days, 43200 seconds into 0.5.
        return FormatDuration(static_cast<double>(CallLogLengthSeconds(r.Start, r.Finish)) / 86400.0);
    case colCostExc:
        return FormatCurrencyValue(placesDetail_, r.Cost_Excluding_Discount);
    case colCostInc:
        return FormatCurrencyValue(placesDetail_, r.Cost_Including_Discount);
    case colData:
        return r.Data_Transferred == 0
                   ? std::string("n/a")
                   : FormatCallLogDataSize(placesStatistics_, static_cast<double>(r.Data_Transferred));
    case colMode:
        return std::string(CallLogModeText(r.Mode));
    case colRecordNumber:
        return IntToStr(r.Record_Number);
    case colCostExcNumber:
        // Plain number text, without the decimal places setting that the visible cost columns
        // apply.
        return FloatToStr(r.Cost_Excluding_Discount);
    case colCostIncNumber:
        return FloatToStr(r.Cost_Including_Discount);
    case colDataNumber:
        return std::to_string(r.Data_Transferred); // unsigned, whole
    case colFinishDate:
        return DateTimeToStrFull(r.Finish);
    case colConnectSpeed:
        return r.Connect_Speed == 0 ? std::string("Unknown") : IntToStr(r.Connect_Speed);
    case colConnectoidName:
        return names_[r.Name];
    default:
        return {};
    }
}

int TCallLogModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent, which is a cell, reports none.
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int TCallLogModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TCallLogModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    return QString::fromStdString(Text(index.row(), index.column()));
}

QVariant TCallLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return QString::fromUtf8(ColumnCaption(section));
}
