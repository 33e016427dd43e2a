#pragma once

#include "navigation/model/MissionDrawing.h"

#include <QImage>
#include <QPixmap>

#include <array>

class QLabel;

// The mission on the map window: a marker and a number label per point on
// the map panel, and the working copy of the map picture that carries the
// route and fly-zone lines.
struct TNavMission {
    std::array<QLabel *, nav::kMissionPoints> FMarkerImages{};
    std::array<QLabel *, nav::kMissionPoints> FMarkerLabels{};
    nav::MissionLines Lines;
    // The picture with the lines (null while no line is drawn) and its
    // shown copy, stretched to the map's size.
    QImage Canvas;
    QPixmap Shown;
    qint64 PictureKey = 0;   // the picture the canvas was copied from
    int PopupRow = 0;        // the row of the marker whose menu is open

    // The row (from 1) of a marker, 0 when `o` is none.
    int RowOf(const QObject *o) const;
};

// A point marker is being dragged.
extern bool MarkerDragging;
