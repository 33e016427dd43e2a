#pragma once

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QStringList>

// The splash window shown while the program creates its windows.
class TFSplashScreen : public QDialog {
    Q_OBJECT
public:
    explicit TFSplashScreen(QWidget *parent = nullptr);
    ~TFSplashScreen() override;

    QLabel *Label1 = nullptr;
    QLabel *LInfo = nullptr;
    QProgressBar *ProgressBar = nullptr;

    // "Init " + name + "...", and the bar advanced by `step`; both repainted at once.
    void ShowInitStep(int step, const QString &name);
    // The bar full, repainted at once: the start has made its windows.
    void ShowDone();
    void FormCreate();

    // Every report in order (kept for the start-up's own checks and tests).
    QStringList Reports;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    bool m_paintedWhole = false;
};

extern TFSplashScreen *FSplashScreen;
