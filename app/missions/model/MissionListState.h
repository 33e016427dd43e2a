#pragma once

#include <QColor>
#include <QObject>
#include <QString>

namespace missions {

// What the mission list keeps that the map and the hub read or tell it,
// built or not: the map labels' colour (stored with the list), the map
// picture's file name (the map tells it), the folder its file dialogs start
// in (the map's mission exchange starts there too) and the memory-card items
// (the hub reveals them for a WayBoard that can). The list follows it from
// its build on.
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

signals:
    void SaveToSdItemsRevealed();

private:
    QColor m_labelColor = Qt::white;
    QString m_mapFileName;
    QString m_startFolder;
    bool m_saveToSdItems = false;
};

} // namespace missions
