#pragma once

#include "common/translation/LanguageFiles.h"
#include "link/model/LanguageAndPort.h"

#include <QPushButton>

#include <functional>

// The tool settings window "Settings": the language file, with a restart.
class TFSVToolConfig : public TLanguageDialog {
    Q_OBJECT
public:
    explicit TFSVToolConfig(QWidget *parent = nullptr);

    QPushButton *Button3 = nullptr;   // "OK"
    QPushButton *Button1 = nullptr;   // "Abort"
    QPushButton *Button2 = nullptr;   // "RESTART"

    // The main window's stored language (the main window outlives this window).
    boardlink::LanguageAndPort *Main = nullptr;
    // Closes the main window, which writes the settings, before the restart;
    // false when the program goes on instead.
    std::function<bool()> CloseMain;

    static bool FirstShow;

    void FormCreate();
    void FormShow() override;
    void Button2Click();
    void Button3Click();
    void CBLanguageChange() override;
};

extern TFSVToolConfig *FSVToolConfig;
