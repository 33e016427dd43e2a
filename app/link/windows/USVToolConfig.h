#pragma once

#include "common/translation/LanguageFiles.h"

#include <QPointer>
#include <QPushButton>

class TFMain;

// The tool settings window "Settings": the language file, with a restart.
class TFSVToolConfig : public TLanguageDialog {
    Q_OBJECT
public:
    explicit TFSVToolConfig(QWidget *parent = nullptr);

    QPushButton *Button3 = nullptr;   // "OK"
    QPushButton *Button1 = nullptr;   // "Abort"
    QPushButton *Button2 = nullptr;   // "RESTART"

    // The main window: its stored language; it closes for the restart.
    QPointer<TFMain> Main;

    static bool FirstShow;

    void FormCreate();
    void FormShow() override;
    void Button2Click();
    void Button3Click();
    void CBLanguageChange() override;
};

extern TFSVToolConfig *FSVToolConfig;
