#pragma once

#include "routedesk/RoutedeskExports.h"

#include <QString>

#include <memory>

class QLibrary;
class QWidget;

namespace navigation {

// The online waypoint exchange library, a file beside the program, loaded by
// its absolute path in the program folder, never by bare name or through the
// loader's search path.
inline constexpr const char *kRoutedeskLibraryFile = "libRoutedesk.so";

// The map window's binding to the exchange library. The library stays loaded
// until the program ends: the text it returns is its own.
class RoutedeskBinding {
public:
    enum class State { Missing, Refused, Bound };

    RoutedeskBinding();
    ~RoutedeskBinding();

    // At the map window's creation, once: a missing file shows nothing; a
    // library without a version entry or with another version than 1 is
    // refused with a message (owner `owner`). Bound: the map window shows
    // its "Route Desk interface..." button and menu item.
    State LoadRoutedeskLibrary(QWidget *owner);
    State Binding() const { return m_state; }

    // Opens the exchange window with the folder part of `startFolder` (up to
    // and including the last '/') as its caption; returns the path of the
    // mission file downloaded meanwhile, copied, or an empty text.
    QString Execute(QWidget *owner, const QString &startFolder);

private:
    std::unique_ptr<QLibrary> m_library;
    routedesk_api::ExecuteFunc m_execute = nullptr;
    State m_state = State::Missing;
    bool m_loaded = false;
};

// The folder part that the map window passes: up to and including the last
// '/', as 8-bit text of at most 255 bytes, cut between whole characters.
QByteArray RoutedeskFolderText(const QString &startFolder);

} // namespace navigation
