/*
 * Shows a small always-on-top pop-up near the bottom-right corner of the map window, with the text
 * of an announcement index, and plays that announcement's sound file. Announce is the entry point.
 * It drops repeats of the last index, sets the label, shows the pop-up when the settings allow,
 * and restarts Timer1 so the text hides after a fixed time. The sound files are looked up at
 * creation from the stored language file. The player is loaded from a module on the first sound,
 * and a failed load warns once.
 */
#include "UHottSpeak.h"

#include "hub/model/HubNeeds.h"
#include "hub/model/ProgramModules.h"

#include "common/translation/MultiLang.h"
#include "platform/Dialogs.h"

#include <QLabel>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

// The instance other code reaches. The destructor clears it only while it still points at that
// dialog.
TFHottSpeak *FHottSpeak = nullptr;

namespace {
// The pop-up's fixed size in pixels. FormShow reads it back through width() and height() to place
// the pop-up.
constexpr int kWidth = 314, kHeight = 38;
constexpr int kCornerGap = 10;   // inside the map window's bottom-right corner

} // namespace

TFHottSpeak::TFHottSpeak(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName("FHottSpeak");
    // A pop-up that never takes the focus from the window the user works in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kWidth, kHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 240));
    setPalette(pal);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    LMessage = new QLabel(this);
    LMessage->setObjectName("LMessage");
    LMessage->setAlignment(Qt::AlignCenter);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(13);
    f.setBold(true);
    LMessage->setFont(f);
    layout->addWidget(LMessage);
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // Each shown announcement restarts the timer, so the text stays for the full time after the
    // latest one.
    Timer1->setInterval(hub::kAnnouncementShowMs);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    // Runs last, once the label and the timer exist.
    FormCreate();
}

TFHottSpeak::~TFHottSpeak()
{
    // A newer instance stored in the global is left alone.
    if (FHottSpeak == this)
        FHottSpeak = nullptr;
}

void TFHottSpeak::FormCreate()
{
    TranslateWindow(this);
    BuildAnnouncementSounds();
}

void TFHottSpeak::BuildAnnouncementSounds()
{
    const QString stored = hub::Needs().StoredLanguageFile();
    // Replaces the whole array, so no sound from the previous lookup is left behind.
    AnnouncementSounds = hub::FindAnnouncementSounds(stored);
}

hub::SoundPlayer *TFHottSpeak::player()
{
    // A player set with SetSoundPlayer is used first, and the module is then never loaded.
    if (m_player)
        return m_player;
    // The module is tried only once. m_soundModuleTried stays true after a failure, so a missing
    // module costs one attempt and one warning.
    if (!m_systemPlayer && !m_soundModuleTried) {
        // Qt Multimedia comes with the sound module, at the first sound.
        m_soundModuleTried = true;
        QString error;
        m_systemPlayer.reset(hub::CreateFromModule<hub::SoundPlayer>(hub::kSoundModuleFile, hub::kSoundModuleEntry, &error));
        if (!m_systemPlayer) {
            // Said once, after the frame that asked for the sound is done.
            QTimer::singleShot(0, this, [this, error] {
                platform::ShowMessage(nullptr, ProgramText("Announcements are shown without sound:") + "\n\n" + error,
                                      ProgramText("WARNING"), platform::MsgIcon::Warning);
            });
        }
    }
    // Null after a failed load, and Announce then plays nothing.
    return m_systemPlayer.get();
}

void TFHottSpeak::Announce(std::uint8_t index)
{
    // An index repeated in every record announces only once per change. LastAnnouncement starts at
    // 255, so any other first index passes.
    if (index == LastAnnouncement)
        return;
    LastAnnouncement = index;
    // 0 is stored but shows nothing. The sequence 3, 0, 3 therefore announces 3 twice.
    if (index == 0)
        return;
    const QString untranslated = hub::AnnouncementText(index);
    if (!untranslated.isEmpty()) {
        LMessage->setText(ProgramText(untranslated));
        if (hub::Needs().ShowHottSpeech()) {
            show();
            // Stopping and then starting restarts the hide delay, even when the pop-up is already
            // visible.
            Timer1->stop();
            Timer1->start();
        }
    }
    // The sound does not depend on the text.
    if (hub::Needs().SpeakTelemetryData() && index < hub::kAnnouncementSounds
        && !AnnouncementSounds[index].isEmpty())
        if (hub::SoundPlayer *p = player())
            p->Play(AnnouncementSounds[index]);
}

void TFHottSpeak::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Only shows made by code place the pop-up. Shows sent by the window system keep its position.
    if (!e->spontaneous())
        FormShow();
}

void TFHottSpeak::FormShow()
{
    const QRect map = hub::Needs().MapGeometry();
    // An invalid map rectangle leaves the pop-up where it is. Example: a map at left 100 with
    // width 800 gives x = 100 + 800 - 314 - 10 = 576.
    if (map.isValid())
        move(map.left() + map.width() - width() - kCornerGap, map.top() + map.height() - height() - kCornerGap);
    // Drawn at once: the caller may keep the event loop busy.
    repaint();
}

void TFHottSpeak::Timer1Timer()
{
    hide();
    // Stopping here makes each start a single timeout.
    Timer1->stop();
}

#include "moc_UHottSpeak.cpp"
