#pragma once

#include <QApplication>

// The program's application object and the settings it starts with, shared by
// the entry and by the benchmarks that run the program in their own process.
namespace startup {

// Exceptions that an event handler lets escape are shown, and the program goes on.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};

// Names, number format, dialogs and the 3D view binding, before any window.
void PrepareProgram();

} // namespace startup
