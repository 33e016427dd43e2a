#pragma once

#include <QString>
#include <QStringList>

namespace boardlink {

// The program's stored language and its port choice, as the terms window
// shows and sets them at the first start of a version. The main window keeps
// both; the terms window knows only this.
class LanguageAndPort {
public:
    virtual ~LanguageAndPort() = default;

    // The stored language file; empty: the system's language.
    virtual QString StoredLanguage() const = 0;
    virtual void StoreLanguage(const QString &file) = 0;

    // The ports the main window lists, and the stored choice: its path and,
    // for older settings, its index in the list.
    virtual QStringList ListedPorts() const = 0;
    virtual QString ChosenPort() const = 0;
    virtual int ChosenPortIndex() const = 0;
    // The path is the choice; empty: none.
    virtual void ChoosePort(const QString &port) = 0;

    // A text in the program's language.
    virtual QString GetText(const QString &text) const = 0;
};

} // namespace boardlink
