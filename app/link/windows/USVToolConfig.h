#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

// The tool settings window "Settings": the language file, with a restart.
class TFSVToolConfig : public QDialog {
    Q_OBJECT
public:
    explicit TFSVToolConfig(QWidget *parent = nullptr);

    QComboBox *CBLanguage = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QMenu *PopupMenu = nullptr;
    QLabel *LNoLangFile = nullptr;
    QPushButton *Button3 = nullptr;   // "OK"
    QPushButton *Button1 = nullptr;   // "Abort"
    QPushButton *Button2 = nullptr;   // "RESTART"

    static bool FirstShow;
    QString LocaleCode;

    void FormCreate();
    void FormShow();
    void Button2Click();
    void Button3Click();
    void CBLanguageChange();
    void SpeedButton1Click();

protected:
    void showEvent(QShowEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
};

extern TFSVToolConfig *FSVToolConfig;
