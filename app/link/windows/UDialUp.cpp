/*
 * Builds the GSM link's dial-up dialog from code: three edit lines that turn their text into
 * capitals, and two buttons that end it with result 1 or 3. The constructor restores the three
 * strings from the window's storage and then translates the window. Every close goes through
 * done(), which writes the strings back and flushes the store before the dialog ends. Each show
 * from code centres it on the screen.
 */
#include "UDialUp.h"

#include "common/translation/MultiLang.h"
#include "platform/widgets/OnScreen.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QValidator>

TFDialUp *FDialUp = nullptr;

namespace {

// Modems take their commands in capitals: typed or pasted letters become capitals.
class CapitalsOnly : public QValidator {
public:
    using QValidator::QValidator;
    // Upper-cases the whole text in place and always accepts it, so no input is ever refused; the
    // cursor position is left untouched.
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

QLineEdit *CapitalsEdit(QWidget *parent, const char *name, const QString &text)
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    e->setValidator(new CapitalsOnly(e));
    return e;
}

QLabel *Caption(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

// The fields start with their design texts: "ATD" and two empty lines. RestoreFormStorage then
// replaces them with any stored strings before the translator runs.
TFDialUp::TFDialUp(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FDialUp");
    setWindowTitle("Dial up");
    Label1 = Caption(this, "Label1", "Modem Init String (leave blank, if not needed):");
    EModemInit = CapitalsEdit(this, "EModemInit", QString());
    Di = Caption(this, "Di", "Dial Command");
    EDialCommand = CapitalsEdit(this, "EDialCommand", "ATD");
    Label2 = Caption(this, "Label2", "Phone number:");
    // No sample number: a call goes only to a number the user typed.
    EPhoneNumber = CapitalsEdit(this, "EPhoneNumber", QString());
    Button1 = new QPushButton("Call....", this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    Button2 = new QPushButton("Abort", this);
    Button2->setObjectName("Button2");

    auto *g = new QGridLayout(this);
    g->addWidget(Label1, 0, 0, 1, 2);
    g->addWidget(EModemInit, 1, 0, 1, 2);
    g->addWidget(Di, 2, 0);
    g->addWidget(Label2, 2, 1);
    g->addWidget(EDialCommand, 3, 0);
    g->addWidget(EPhoneNumber, 3, 1);
    g->addWidget(Button1, 4, 0);
    g->addWidget(Button2, 4, 1);
    g->setColumnMinimumWidth(0, 110);
    g->setColumnMinimumWidth(1, 200);
    // A dialog border: the window keeps its designed size.
    g->setSizeConstraint(QLayout::SetFixedSize);
    // Call.... ends through done() with kResultOk, so the typed strings are saved on this path
    // just as they are on Abort.
    connect(Button1, &QPushButton::clicked, this, [this] { done(kResultOk); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    RestoreFormStorage();
    FormCreate();
}

// Translates only when a program translator is registered; without one the English captions stay.
void TFDialUp::FormCreate()
{
    if (TMultiLang *translator = ProgramTranslator())
        translator->TranslateForm(this);
}

void TFDialUp::Button2Click() { done(kResultAbort); }

void TFDialUp::RestoreFormStorage()
{
    // Each stored text falls back to the field's current one, so a first start keeps "ATD" and two
    // empty fields.
    EDialCommand->setText(FormStorage1.ReadString("EDialCommand.Text", EDialCommand->text()));
    EModemInit->setText(FormStorage1.ReadString("EModemInit.Text", EModemInit->text()));
    EPhoneNumber->setText(FormStorage1.ReadString("EPhoneNumber.Text", EPhoneNumber->text()));
}

void TFDialUp::SaveFormStorage()
{
    FormStorage1.WriteString("EDialCommand.Text", EDialCommand->text());
    FormStorage1.WriteString("EModemInit.Text", EModemInit->text());
    FormStorage1.WriteString("EPhoneNumber.Text", EPhoneNumber->text());
    FormStorage1.Flush();
}

// The buttons, Esc and the close box all end here, so the three strings are written and flushed
// before the dialog closes with its result.
void TFDialUp::done(int result)
{
    // Every way of closing keeps what was typed, as the stored window would.
    SaveFormStorage();
    QDialog::done(result);
}

void TFDialUp::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A spontaneous show, one coming from the window system, keeps the window where it is; only a
    // show from code centres it.
    if (e->spontaneous())
        return;
    platform::CentreOnScreen(this);
}

#include "moc_UDialUp.cpp"
