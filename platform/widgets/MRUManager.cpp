/*
 * Keeps the recent-file names newest first, at most kCapacity of them, and after every change
 * rebuild() lists them anew in the menu if one is set. Names are matched without letter case.
 * LoadFrom and SaveTo keep the list under the keys MRUManager1.Count and MRUManager1.ItemN.
 */
#include "MRUManager.h"

#include "platform/widgets/FormStorage.h"

#include <QMenu>

TMRUManager::TMRUManager(QObject *parent)
    : QObject(parent)
{
}

void TMRUManager::SetRecentMenu(QMenu *menu)
{
    m_menu = menu;
    rebuild();
}

void TMRUManager::Add(const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    // Walking backwards keeps removeAt from skipping entries. Every case-insensitive match goes,
    // and the new spelling is prepended: "a", "B" plus Add("b") gives "b", "a".
    for (int i = int(m_names.size()) - 1; i >= 0; --i)
        if (m_names[i].compare(fileName, Qt::CaseInsensitive) == 0)
            m_names.removeAt(i);
    m_names.prepend(fileName);
    while (m_names.size() > kCapacity)
        m_names.removeLast();
    rebuild();
}

void TMRUManager::Remove(const QString &fileName)
{
    for (int i = int(m_names.size()) - 1; i >= 0; --i)
        if (m_names[i].compare(fileName, Qt::CaseInsensitive) == 0)
            m_names.removeAt(i);
    rebuild();
}

void TMRUManager::LoadFrom(const platform::TFormStorage &storage)
{
    m_names.clear();
    const int count = storage.ReadInteger("MRUManager1.Count", 0);
    // Empty entries are skipped, and reading stops once ten names are held.
    for (int i = 0; i < count && m_names.size() < kCapacity; ++i) {
        const QString name = storage.ReadString(QString("MRUManager1.Item%1").arg(i));
        if (!name.isEmpty())
            m_names << name;
    }
    rebuild();
}

void TMRUManager::SaveTo(platform::TFormStorage &storage) const
{
    // All ten item keys are removed first, so a shorter list leaves no older entries behind.
    for (int i = 0; i < kCapacity; ++i)
        storage.Remove(QString("MRUManager1.Item%1").arg(i));
    storage.WriteInteger("MRUManager1.Count", int(m_names.size()));
    for (int i = 0; i < m_names.size(); ++i)
        storage.WriteString(QString("MRUManager1.Item%1").arg(i), m_names[i]);
}

void TMRUManager::rebuild()
{
    if (!m_menu)
        return;
    m_menu->clear();
    for (int i = 0; i < m_names.size(); ++i) {
        const QString name = m_names[i];
        QAction *a = m_menu->addAction(QString("%1 %2").arg(i + 1).arg(name));
        // The name is captured by value, so each entry reports the name it shows.
        connect(a, &QAction::triggered, this, [this, name] {
            if (OnClick)
                OnClick(name);
        });
    }
    m_menu->setEnabled(!m_names.isEmpty());
}

#include "moc_MRUManager.cpp"
