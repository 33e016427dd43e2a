#pragma once

#include <QColor>
#include <QObject>
#include <QString>

namespace missions {

// What the mission list keeps that the map and the hub read or tell it,
// built or not: the map labels' colour (stored with the list), the map
// picture's file name (the map tells it), the folder its file dialogs start
// in (the map's mission exchange starts there too) and the memory-card items
// (the hub reveals them for a WayBoard that can); and what the map tells
// it: the row a marker chose, the blink of its label, "Use POI", hidden with
// the map. The list follows it from its build on.
class MissionListState : public QObject {
    Q_OBJECT
public:
    QColor LabelColor() const { return m_labelColor; }
    void SetLabelColor(const QColor &color) { m_labelColor = color; }
    QString MapFileName() const { return m_mapFileName; }
    void SetMapFileName(const QString &name) { m_mapFileName = name; }
    QString StartFolder() const { return m_startFolder; }
    void SetStartFolder(const QString &folder) { m_startFolder = folder; }
    bool SaveToSdItemsShown() const { return m_saveToSdItems; }
    void ShowSaveToSdItems()
    {
        m_saveToSdItems = true;
        emit SaveToSdItemsRevealed();
    }

    // The point row (from 1) a marker on the map chose.
    int ChosenRow() const { return m_chosenRow; }
    void ChooseRow(int row)
    {
        m_chosenRow = row;
        emit RowChosen(row);
    }
    // The chosen point's map label blinks (not while its marker is dragged).
    bool Blinking() const { return m_blinking; }
    void SetBlinking(bool on)
    {
        m_blinking = on;
        emit BlinkingSet(on);
    }
    // "Use POI": the map ticks it for a point of interest; the list unticks it too.
    bool PoiTicked() const { return m_poiTicked; }
    void SetPoiTicked(bool on)
    {
        if (m_poiTicked == on)
            return;
        m_poiTicked = on;
        emit PoiTickedChanged(on);
    }
    // The map closed: the list goes with it.
    void HideList() { emit HideAsked(); }

signals:
    void SaveToSdItemsRevealed();
    void RowChosen(int row);
    void BlinkingSet(bool on);
    void PoiTickedChanged(bool on);
    void HideAsked();

private:
    QColor m_labelColor = Qt::white;
    QString m_mapFileName;
    QString m_startFolder;
    bool m_saveToSdItems = false;
    int m_chosenRow = 0;
    bool m_blinking = false;
    bool m_poiTicked = false;
};

} // namespace missions
