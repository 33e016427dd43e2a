#include "UAcceptLicense.h"

#include "common/translation/LanguageFiles.h"
#include "platform/widgets/ProgramControl.h"
#include "UMain.h"

#include "platform/Dialogs.h"
#include "platform/widgets/SetFromCode.h"

#include <QEvent>
#include <QGridLayout>
#include <QPainter>

TFAcceptLicense *FAcceptLicense = nullptr;
bool TFAcceptLicense::TermsAccepted = false;
bool TFAcceptLicense::FirstShow = true;

namespace {
const char *const kBuiltInTerms =
    "Nutzungsbedingungen\n\n"
    "Diese Software wird ohne jede Gewaehrleistung bereitgestellt. Die Benutzung erfolgt auf eigene Gefahr. "
    "Der Betrieb von Fluggeraeten unterliegt den gesetzlichen Bestimmungen; der Benutzer ist fuer den sicheren "
    "Betrieb selbst verantwortlich.\n\n"
    "Terms of use\n\n"
    "This software is provided without any warranty. You use it at your own risk. Operating aircraft is subject "
    "to the law; the user alone is responsible for operating safely.\n";
}

TFAcceptLicense::TFAcceptLicense(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName("FAcceptLicense");
    setWindowTitle("Important");
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 128, 128));
    setPalette(pal);
    setAutoFillBackground(true);

    Label1 = new QLabel(QString::fromUtf8(" Bitte bestätigen sie die Lizenz- /Nutzungsbedingungen.\r\n \r\n"
                                          " Please confirm the license/terms of use.\r\n "),
                        this);
    Label1->setObjectName("Label1");
    Label1->setStyleSheet("color: white; background-color: maroon; font-weight: bold;");
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setPlainText(QString::fromLatin1(kBuiltInTerms));
    auto *langLabel = new QLabel("Language file:", this);
    CBLanguage = new QComboBox(this);
    CBLanguage->setObjectName("CBLanguage");
    CBLanguage->installEventFilter(this);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setText("...");
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName("PopupMenu");
    LNoLangFile = new QLabel("--> No file for your local language found  -\r\ndefault will be english!", this);
    LNoLangFile->setObjectName("LNoLangFile");
    LNoLangFile->hide();
    auto *portLabel = new QLabel("Comport:", this);
    CBComport = new QComboBox(this);
    CBComport->setObjectName("CBComport");
    Button1 = new QPushButton("Akzeptieren / Accept", this);
    Button1->setObjectName("Button1");
    Button1->setEnabled(false);
    Button2 = new QPushButton("Abbrechen / Abort", this);
    Button2->setObjectName("Button2");
    Button2->setDefault(true);

    auto *g = new QGridLayout(this);
    g->addWidget(Label1, 0, 0, 1, 4);
    g->addWidget(Memo1, 1, 0, 1, 4);
    g->addWidget(langLabel, 2, 0);
    g->addWidget(CBLanguage, 2, 1, 1, 2);
    g->addWidget(SpeedButton1, 2, 3);
    g->addWidget(LNoLangFile, 3, 1, 1, 3);
    g->addWidget(portLabel, 4, 0);
    g->addWidget(CBComport, 4, 1, 1, 2);
    g->addWidget(Button1, 5, 1);
    g->addWidget(Button2, 5, 2);
    g->setColumnMinimumWidth(0, 110);
    resize(560, 420);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kAcceptDelayMs);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(CBLanguage, &QComboBox::activated, this, [this] { CBLanguageChange(); });
    Timer1->start();
}

void TFAcceptLicense::Timer1Timer()
{
    Button1->setEnabled(true);
    Timer1->stop();
}

void TFAcceptLicense::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TFAcceptLicense::FormShow()
{
    if (FirstShow) {
        FirstShow = false;
        LocaleCode = ::LocaleCode();
        const QString stored = FMain ? FMain->StoredValue(TFMain::Languagefile).toString() : QString();
        FillLanguageList(CBLanguage, PopupMenu, LocaleCode, stored, [this] { CBLanguageChange(); });
        QStringList ports;
        if (FMain)
            for (int i = 0; i < FMain->ComComboBox1->count(); ++i)
                ports << FMain->ComComboBox1->itemText(i);
        platform::SetComboItems(CBComport, ports);
        const int tag = FMain ? FMain->ComComboBox1->property("Tag").toInt() : -1;
        platform::SetComboIndex(CBComport, tag < CBComport->count() ? tag : -1);
        if (CBComport->count() > 0 && CBComport->currentIndex() < 0)
            platform::SetComboIndex(CBComport, 0);
        CBLanguageChange();
    }
    raise();
    activateWindow();
}

void TFAcceptLicense::CBLanguageChange()
{
    UpdateNoLangFileHint(CBLanguage, LNoLangFile, LocaleCode);
    update();
}

void TFAcceptLicense::paintEvent(QPaintEvent *e)
{
    QDialog::paintEvent(e);
    QPainter p(this);
    PaintLanguageFlag(p, CBLanguage, PopupMenu);
}

bool TFAcceptLicense::eventFilter(QObject *o, QEvent *e)
{
    // CBLanguageKeyPress: typing does not choose a language.
    if (o == CBLanguage && e->type() == QEvent::KeyPress)
        return true;
    return QDialog::eventFilter(o, e);
}

void TFAcceptLicense::SpeedButton1Click()
{
    PopupMenu->popup(SpeedButton1->mapToGlobal(SpeedButton1->rect().center()));
}

void TFAcceptLicense::Button1Click()
{
    if (!Button1->isEnabled())
        return;
    TermsAccepted = true;
    done(1);
}

void TFAcceptLicense::Button2Click()
{
    TermsAccepted = false;
    done(3);
}

bool TFAcceptLicense::FormCloseQuery()
{
    if (!TermsAccepted) {
        program::RequestQuit();
        return true;
    }
    if (FMain) {
        QString stored = FMain->StoredValue(TFMain::Languagefile).toString();
        // Nothing stored means the system's language, the same as the automatic entry.
        if (stored.isEmpty())
            stored = AutomaticItem(LocaleCode);
        if (CBLanguage->currentText() != stored)
            RestartRequested = 1;
        FMain->SetStoredValue(TFMain::Languagefile, CBLanguage->currentText());
    }
    if (CBComport->currentIndex() < 0 || CBComport->currentText().isEmpty())
        platform::ShowMessage(this,
                              FMain ? FMain->GetText("No comport selected/installed.\n\nThe Zevaveruvoz will not run without a comport !")
                                    : QString("No comport selected/installed.\n\nThe Zevaveruvoz will not run without a comport !"),
                              FMain ? FMain->GetText("INFORMATION") : QString("INFORMATION"),
                              platform::MsgIcon::Information, platform::MB_OK);
    if (FMain)
        FMain->ComComboBox1->setProperty("Tag", CBComport->currentIndex());
    return true;
}

void TFAcceptLicense::done(int result)
{
    if (result != 1)
        TermsAccepted = false;
    if (!FormCloseQuery())
        return;
    QDialog::done(result);
}
