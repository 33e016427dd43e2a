#pragma once

#include "MissionPoints.h"
#include "PlanChanges.h"

#include <QAbstractTableModel>

#include <optional>

// The mission the pilot plans: its points in order, each with its type and
// its thirteen values. The list's grid shows it, the map draws it, the
// mission files and the exchange with the WayBoard read and write it.
// Every value is kept as text, put right by the cell rules (MissionPoints.h),
// never as a number. Whole() and Decimal() read a cell as a number for the
// grid and the map. The others parse the texts themselves: the WayBoard codec
// (WholeNumber(), and ScaledDecimal() for positions and altitude, exact on
// their digits), the mission files (DecimalNumber() for a template's shift;
// they write the texts as they stand) and the flight estimate (WholeNumber()
// and DecimalNumber()).
namespace missions {

class Mission : public QAbstractTableModel {
    Q_OBJECT
public:
    // What a cell displays (" POTI3", "FDIR", " --"), beside the value it keeps
    // (Qt::EditRole). Qt::DisplayRole is the displayed text too.
    static constexpr int ShownRole = Qt::UserRole + 1;

    explicit Mission(QObject *parent = nullptr);

    // The grid's side. An edit through setData is the pilot's: CellEdited follows it.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Whether a cell of `column` takes the typed `text`: decimals belong to
    // the altitude and the position, no cell takes a comma.
    static bool TakesKey(int column, const QString &text);

    // Points are counted from 1, as the list numbers them.
    int Count() const { return int(m_points.size()); }
    const MissionPoints &Points() const { return m_points; }
    QString Text(int row, int column) const;    // the value a cell keeps
    QString Shown(int row, int column) const;   // what the grid shows for it
    std::uint8_t Type(int row) const;
    // A cell's value as a number; nothing when it holds none.
    std::optional<int> Whole(int row, int column) const;
    std::optional<double> Decimal(int row, int column) const;

    // Changes; each puts its row right by the cell rules. Rows out of range change nothing.
    // Appends a point; false when the mission is full.
    bool Append(const MissionPoint &point);
    void SetText(int row, int column, const QString &text);
    void SetType(int row, std::uint8_t type);
    // A position rounded up to 7 decimals, the WayBoard's resolution.
    void SetPosition(int row, double lat, double lon);
    void Remove(int row);
    // Two points change places; the numbers stay in order.
    void Swap(int a, int b);
    void Clear();

    // The board numbers only the flown points (FlyableRows), from the first
    // one it was sent: a send from a later row leaves the Waypoints before
    // it out of its count.
    int WaypointsBefore() const { return m_waypointsBefore; }
    void SetWaypointsBefore(int count) { m_waypointsBefore = count; }
    // The Waypoints among the first `rows` points, before a send after them.
    void CountWaypointsBefore(int rows);
    // The point row (from 1) of the board's waypoint `waypointIndex` (from 1);
    // nothing when the mission has no such point.
    std::optional<int> FlyablePointRow(int waypointIndex) const;

    // Whether the points are saved in a file since their last change.
    bool WouldLoseChanges() const { return m_changes.WouldLose(Count()); }
    void MarkSaved() { m_changes.Saved(); }

signals:
    // The pilot typed into a cell (through the grid).
    void CellEdited(int row, int column);

private:
    void putRight(int row);
    void rowChanged(int row);
    bool valid(int row) const { return row >= 1 && row <= Count(); }

    MissionPoints m_points;
    std::vector<std::array<QString, kColumnCount>> m_shown;
    PlanChanges m_changes;
    int m_waypointsBefore = 0;
};

} // namespace missions
