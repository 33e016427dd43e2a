#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QMenu;

namespace platform { class TFormStorage; }

// The recent-files list: at most 10 names, newest first, listed under a menu
// as "1 name", "2 name"... The menu is enabled only while the list holds names.
class TMRUManager : public QObject {
    Q_OBJECT
public:
    explicit TMRUManager(QObject *parent = nullptr);

    static constexpr int kCapacity = 10;

    // The menu the entries are listed under.
    void SetRecentMenu(QMenu *menu);
    // Puts a name at the top (a name already listed moves up; letter case ignored).
    void Add(const QString &fileName);
    void Remove(const QString &fileName);
    const QStringList &Strings() const { return m_names; }

    void LoadFrom(const platform::TFormStorage &storage);
    void SaveTo(platform::TFormStorage &storage) const;

    // An entry was chosen.
    std::function<void(const QString &fileName)> OnClick;

private:
    void rebuild();

    QStringList m_names;
    QMenu *m_menu = nullptr;
};
