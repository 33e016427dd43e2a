/*
 * Keeps the planned mission as a Qt table model: each row is a point whose cells are stored as
 * texts in m_points, with a parallel m_shown array of display texts that NormalisePoint recomputes
 * for a row. Views reach it through the Qt overrides with rows from 0; program code uses the
 * methods that count rows from 1. Every change ends in putRight, which rebuilds that row's shown
 * texts and emits dataChanged, and most changes also tell m_changes so unsaved work can be
 * detected. Row colours come from the point type, red text and tooltips from RefusedCell, and
 * m_waypointsBefore maps the board's waypoint numbers to rows.
 */
#include "Mission.h"

#include "MissionsNeeds.h"
#include "WaypointExchangeCodec.h"

#include "platform/TextFormat.h"

#include <QBrush>
#include <QColor>

#include <algorithm>

namespace missions {

namespace {

// Indexed by column, so its order must match the column constants; only the captions from ColTime
// to ColCamNick pass through Tr.
const char *const kCaptions[kColumnCount] = {"Nr.", "Time", "Radius", "WP-Event", "AutoTrigger", "Climb rate",
                                             "Altitude", "Heading", "Speed", "CAM-Nick", "Prefix", "Latitude",
                                             "Longitude"};

// The rows of the other point types have colours of their own; a Waypoint
// row takes the grid's.
QColor rowColour(std::uint8_t type)
{
    // An unknown type value falls to the default, an invalid QColor, for which data() returns no
    // brush at all.
    switch (PointType(type)) {
    case PointType::Landing: return QColor(132, 66, 0);
    case PointType::FlyZone: return QColor(0, 108, 54);
    case PointType::POI: return QColor(39, 80, 80);
    case PointType::Failsafe: return QColor(155, 0, 0);
    default: return QColor();
    }
}

} // namespace

Mission::Mission(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int Mission::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : Count();
}

int Mission::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant Mission::data(const QModelIndex &index, int role) const
{
    // Qt counts rows from 0, the mission from 1, hence the +1 before every check and lookup.
    if (!index.isValid() || !valid(index.row() + 1))
        return QVariant();
    const int row = index.row() + 1, column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case ShownRole:
        return Shown(row, column);
    case Qt::EditRole:
        return Text(row, column);
    case Qt::BackgroundRole: {
        const QColor colour = rowColour(Type(row));
        return colour.isValid() ? QVariant(QBrush(colour)) : QVariant();
    }
    case Qt::ForegroundRole:
        // A cell the board would not take shows red, a number out of range
        // as a text that is none, also where the row shows dashes for it.
        return RefusedCell(m_points[std::size_t(row - 1)], column) ? QVariant(QBrush(Qt::red)) : QVariant();
    case Qt::ToolTipRole: {
        // What the dashes hide, and what the field takes.
        const std::optional<QString> allowed = RefusedCell(m_points[std::size_t(row - 1)], column);
        if (!allowed)
            return QVariant();
        return QStringLiteral("\"%1\": ").arg(Text(row, column))
               + platform::FormatText(Tr(QStringLiteral("Allowed: %s.")), {*allowed});
    }
    default:
        return QVariant();
    }
}

bool Mission::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only EditRole is written; other roles report failure so the view keeps its value.
    if (role != Qt::EditRole || !index.isValid() || !valid(index.row() + 1))
        return false;
    const int row = index.row() + 1;
    QString &cell = m_points[std::size_t(row - 1)].cells[index.column()];
    // An editor closed on the text it opened with changes nothing.
    if (cell == value.toString())
        return true;
    cell = value.toString();
    m_changes.Changed();
    // The whole row: the altitude's display follows the climb rate.
    putRight(row);
    // Only edits through the grid emit this; SetText and the other program changes do not, which
    // lets listeners tell the pilot's typing apart.
    emit CellEdited(row, index.column());
    return true;
}

QVariant Mission::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    const QString caption = QLatin1String(kCaptions[section]);
    // Number, prefix and position are the same in every language.
    return section >= ColTime && section <= ColCamNick ? Tr(caption) : caption;
}

Qt::ItemFlags Mission::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid cell, the number column included, is editable.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool Mission::TakesKey(int column, const QString &text)
{
    if (text == QLatin1String(","))
        return false;
    // Example: "." in the Heading column is refused, in Altitude taken; any other text, digits
    // included, passes.
    return text != QLatin1String(".") || column == ColAltitude || column == ColLatitude || column == ColLongitude;
}

QString Mission::Text(int row, int column) const
{
    if (!valid(row) || column < 0 || column >= kColumnCount)
        return QString();
    return m_points[std::size_t(row - 1)].cells[column];
}

QString Mission::Shown(int row, int column) const
{
    if (!valid(row) || column < 0 || column >= kColumnCount)
        return QString();
    return m_shown[std::size_t(row - 1)][column];
}

std::uint8_t Mission::Type(int row) const
{
    // An out-of-range row reads as a Waypoint, which has no colour of its own.
    return valid(row) ? m_points[std::size_t(row - 1)].type : std::uint8_t(PointType::Waypoint);
}

std::optional<int> Mission::Whole(int row, int column) const
{
    return WholeNumber(Text(row, column));
}

std::optional<double> Mission::Decimal(int row, int column) const
{
    return DecimalNumber(Text(row, column));
}

void Mission::CountWaypointsBefore(int rows)
{
    int count = 0;
    // Clamped to Count, so a larger `rows` counts the whole mission and zero or less counts none.
    for (int row = 1; row <= std::min(rows, Count()); ++row)
        if (Type(row) == std::uint8_t(PointType::Waypoint))
            ++count;
    m_waypointsBefore = count;
}

std::optional<int> Mission::FlyablePointRow(int waypointIndex) const
{
    // Worked example: with two Waypoints sent before, board waypoint 1 is the third flyable entry
    // (k = 2). The sum is taken as long long so a huge index cannot overflow.
    const long long k = (long long)waypointIndex - 1 + m_waypointsBefore;
    const std::vector<int> flyable = FlyableRows(m_points);
    if (waypointIndex < 1 || k >= (long long)flyable.size())
        return std::nullopt;
    return flyable[std::size_t(k)] + 1;
}

bool Mission::Append(const MissionPoint &point)
{
    if (Count() >= kMaxPoints)
        return false;
    const int row = Count() + 1;
    // The insert is bracketed so views learn of the row, and m_shown grows with m_points to keep
    // both vectors the same length.
    beginInsertRows(QModelIndex(), row - 1, row - 1);
    m_points.push_back(point);
    m_shown.emplace_back();
    // The point is normalised with its row number, like every later putRight.
    m_shown.back() = NormalisePoint(m_points.back(), row);
    endInsertRows();
    m_changes.Changed();
    return true;
}

void Mission::SetText(int row, int column, const QString &text)
{
    if (!valid(row) || column < 0 || column >= kColumnCount)
        return;
    QString &cell = m_points[std::size_t(row - 1)].cells[column];
    // The change is recorded only for a different text, but the row is always put right and
    // signalled again.
    if (cell != text)
        m_changes.Changed();
    cell = text;
    putRight(row);
}

void Mission::SetType(int row, std::uint8_t type)
{
    if (!valid(row))
        return;
    std::uint8_t &t = m_points[std::size_t(row - 1)].type;
    if (t != type)
        m_changes.Changed();
    t = type;
    putRight(row);
}

void Mission::SetPosition(int row, double lat, double lon)
{
    // Each coordinate goes through SetText, so the row is normalised and signalled twice.
    SetText(row, ColLatitude, GeneralText(RoundUpToE7(lat)));
    SetText(row, ColLongitude, GeneralText(RoundUpToE7(lon)));
}

void Mission::Remove(int row)
{
    if (!valid(row))
        return;
    beginRemoveRows(QModelIndex(), row - 1, row - 1);
    m_points.erase(m_points.begin() + (row - 1));
    m_shown.erase(m_shown.begin() + (row - 1));
    endRemoveRows();
    // Every later row moved up by one and is normalised again under its new number.
    m_changes.Changed();
    // The numbers follow the rows.
    for (int r = row; r <= Count(); ++r)
        putRight(r);
}

void Mission::Swap(int a, int b)
{
    if (!valid(a) || !valid(b) || a == b)
        return;
    MissionPoint &pa = m_points[std::size_t(a - 1)], &pb = m_points[std::size_t(b - 1)];
    std::swap(pa, pb);
    // The whole points trade places, then their numbers are traded back: swapping rows 2 and 5
    // leaves row 2 still numbered 2.
    std::swap(pa.cells[ColNr], pb.cells[ColNr]);
    m_changes.Changed();
    putRight(a);
    putRight(b);
}

void Mission::Clear()
{
    // A reset rather than a removal, so views drop all rows at once.
    beginResetModel();
    m_points.clear();
    m_shown.clear();
    endResetModel();
}

void Mission::putRight(int row)
{
    // Callers check the row first; there is no range check here.
    MissionPoint &p = m_points[std::size_t(row - 1)];
    m_shown[std::size_t(row - 1)] = NormalisePoint(p, row);
    rowChanged(row);
}

void Mission::rowChanged(int row)
{
    emit dataChanged(index(row - 1, 0), index(row - 1, kColumnCount - 1));
}

} // namespace missions

#include "moc_Mission.cpp"
