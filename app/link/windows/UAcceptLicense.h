#pragma once

#include "common/translation/LanguageFiles.h"
#include "link/model/LanguageAndPort.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdint>

// The terms of use, shown at the first start of a new version; the user also
// picks the language and the port here. Its texts are bilingual and are not
// translated.
class TFAcceptLicense : public TLanguageDialog {
    Q_OBJECT
public:
    explicit TFAcceptLicense(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QComboBox *CBComport = nullptr;
    QPushButton *Button1 = nullptr;   // "Akzeptieren / Accept", modal result 1, the default button
    QPushButton *Button2 = nullptr;   // "Abbrechen / Abort", modal result 3
    QTimer *Timer1 = nullptr;         // enables Accept 3000 ms after creation

    // The stored language and the port choice (the main window's; the start
    // ends this window before that one).
    boardlink::LanguageAndPort *Main = nullptr;

    // Set when the user accepted with another language than the stored one.
    std::uint8_t RestartRequested = 0;
    std::uint8_t &RestartNeeded = RestartRequested;

    static bool TermsAccepted;
    static bool FirstShow;

    static constexpr int kAcceptDelayMs = 3000;

    // The terms shown; the built-in ones until then.
    void ShowTerms(const QString &text);
    bool HasTerms() const;

    void FormShow() override;
    // False keeps the window open (never, here).
    bool FormCloseQuery();
    void Button1Click();
    void Button2Click();
    void Timer1Timer();

    void done(int result) override;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
};

extern TFAcceptLicense *FAcceptLicense;
