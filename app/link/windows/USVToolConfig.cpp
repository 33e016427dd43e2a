/*
 * Builds the "Settings" dialog around the language row it gets from TLanguageDialog, translates
 * it, and reports one init step to the splash window. The language list is filled only on the
 * first show; every show then runs the language check again and focuses RESTART. OK stores the
 * chosen language and closes with result 1, and Abort closes with 3. RESTART stores the language,
 * closes with 1, closes the main window through CloseMain and relaunches the program unless that
 * returns false.
 */
#include "USVToolConfig.h"

#include "common/translation/LanguageFiles.h"
#include "platform/widgets/ProgramControl.h"
#include "USplashScreen.h"

#include "common/translation/MultiLang.h"

#include "platform/InitSteps.h"

#include <QGridLayout>

TFSVToolConfig *FSVToolConfig = nullptr;
// Static, so the language list is filled once per run even if the dialog is created again.
bool TFSVToolConfig::FirstShow = true;

TFSVToolConfig::TFSVToolConfig(QWidget *parent)
    : TLanguageDialog(parent)
{
    setObjectName("FSVToolConfig");
    setWindowTitle("Settings");
    auto *info = new QLabel("Language changes will take effect after NEXT restart.", this);
    info->setObjectName("Label2");
    auto *langLabel = new QLabel("Language file:", this);
    langLabel->setObjectName("Label1");
    // Runs before the grid, which places CBLanguage, SpeedButton1 and LNoLangFile.
    BuildLanguageRow();
    PopupMenu->addAction("-")->setObjectName("Placeholder1");
    Button3 = new QPushButton("OK", this);
    Button3->setObjectName("Button3");
    Button1 = new QPushButton("Abort", this);
    Button1->setObjectName("Button1");
    Button2 = new QPushButton("RESTART", this);
    Button2->setObjectName("Button2");
    auto *g = new QGridLayout(this);
    g->addWidget(info, 0, 0, 1, 4);
    g->addWidget(langLabel, 1, 0);
    g->addWidget(CBLanguage, 1, 1, 1, 2);
    g->addWidget(SpeedButton1, 1, 3);
    g->addWidget(LNoLangFile, 2, 1, 1, 3);
    g->addWidget(Button3, 3, 1);
    g->addWidget(Button1, 3, 2);
    g->addWidget(Button2, 3, 3);
    g->setColumnMinimumWidth(0, 110);
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    // Result 3 tells Abort apart from OK and RESTART, which both end with 1.
    connect(Button1, &QPushButton::clicked, this, [this] { done(3); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    // Runs last, so every widget above exists when the form is translated.
    FormCreate();
}

void TFSVToolConfig::FormCreate()
{
    if (TMultiLang *translator = ProgramTranslator())
        translator->TranslateForm(this);
    // The splash bar's value grows by 4 for this step.
    platform::ShowInitStep(4, "ToolConfig");
}

void TFSVToolConfig::FormShow()
{
    if (FirstShow) {
        FirstShow = false;
        // Without Main the list is filled with an empty stored language.
        FillLanguages(Main ? Main->StoredLanguage() : QString());
    }
    CBLanguageChange();
}

void TFSVToolConfig::CBLanguageChange()
{
    TLanguageDialog::CBLanguageChange();
    Button2->setFocus();
}

void TFSVToolConfig::Button3Click()
{
    if (Main)
        Main->StoreLanguage(CBLanguage->currentText());
    done(1);
}

void TFSVToolConfig::Button2Click()
{
    if (Main)
        Main->StoreLanguage(CBLanguage->currentText());
    done(1);
    // The settings are written while the main window closes, before the new
    // instance starts.
    if (CloseMain && !CloseMain())
        return;
    program::Relaunch();
}

#include "moc_USVToolConfig.cpp"
