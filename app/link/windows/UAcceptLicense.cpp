#include "UAcceptLicense.h"

#include "common/translation/LanguageFiles.h"
#include "platform/widgets/ProgramControl.h"

#include "platform/Dialogs.h"
#include "platform/widgets/PortChooser.h"
#include "platform/widgets/SetFromCode.h"

#include "link/model/LinkNeeds.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QKeyEvent>

#include <algorithm>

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
    : TLanguageDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName("FAcceptLicense");
    setWindowTitle("Important");
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 128, 128));
    // White reads on the teal; black does not quite (4.4 : 1).
    pal.setColor(QPalette::WindowText, Qt::white);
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
    BuildLanguageRow();
    auto *portLabel = new QLabel("Comport:", this);
    CBComport = new QComboBox(this);
    CBComport->setObjectName("CBComport");
    // As in the main window's chooser, a device path may be typed.
    CBComport->setEditable(true);
    CBComport->setInsertPolicy(QComboBox::InsertAtBottom);
    // Enter accepts, never aborts: Accept is the default button, and while
    // it is still off Enter does nothing. Abort takes a click, Space on it,
    // Esc or the close box; with the focus on it Enter still goes to Accept.
    Button1 = new QPushButton("Akzeptieren / Accept", this);
    Button1->setObjectName("Button1");
    Button1->setEnabled(false);
    Button1->setDefault(true);
    Button2 = new QPushButton("Abbrechen / Abort", this);
    Button2->setObjectName("Button2");
    Button2->setAutoDefault(false);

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
    // Accept waits its delay from the program's start, also when the window
    // is built later (the first start of a version shows it).
    const qint64 waited = boardlink::Needs().TermsWaited();
    if (waited > 0)
        Timer1->start(int(std::max<qint64>(0, kAcceptDelayMs - waited)));
    else
        Timer1->start();
}

bool TFAcceptLicense::eventFilter(QObject *o, QEvent *e)
{
    // The language list takes no typing, but Enter and Esc are the window's.
    if (o == CBLanguage && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
            return false;
    }
    return TLanguageDialog::eventFilter(o, e);
}

void TFAcceptLicense::ShowTerms(const QString &text) { Memo1->setPlainText(text); }

bool TFAcceptLicense::HasTerms() const { return !Memo1->toPlainText().isEmpty(); }

void TFAcceptLicense::Timer1Timer()
{
    Button1->setEnabled(true);
    Timer1->stop();
}

void TFAcceptLicense::FormShow()
{
    if (FirstShow) {
        FirstShow = false;
        FillLanguages(Main ? Main->StoredLanguage() : QString());
        platform::SetComboItems(CBComport, Main ? Main->ListedPorts() : QStringList());
        platform::SetComboIndex(CBComport, -1);
        if (Main)
            platform::SelectStoredPort(CBComport, Main->ChosenPort(), Main->ChosenPortIndex());
        if (CBComport->count() > 0 && CBComport->currentIndex() < 0)
            platform::SetComboIndex(CBComport, 0);
        CBLanguageChange();
    }
    raise();
    activateWindow();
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
    if (Main) {
        QString stored = Main->StoredLanguage();
        // Nothing stored means the system's language, the same as the automatic entry.
        if (stored.isEmpty())
            stored = AutomaticItem(LocaleCode);
        if (CBLanguage->currentText() != stored)
            RestartRequested = 1;
        Main->StoreLanguage(CBLanguage->currentText());
    }
    // A typed path counts as chosen, whether or not Enter put it into the list.
    const QString port = CBComport->currentText().trimmed();
    if (port.isEmpty())
        platform::ShowMessage(this,
                              Main ? Main->GetText("No comport selected/installed.\n\nThe Zevaveruvoz will not run without a comport !")
                                    : QString("No comport selected/installed.\n\nThe Zevaveruvoz will not run without a comport !"),
                              Main ? Main->GetText("INFORMATION") : QString("INFORMATION"),
                              platform::MsgIcon::Information, platform::MB_OK);
    if (Main)
        Main->ChoosePort(port);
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

#include "moc_UAcceptLicense.cpp"
