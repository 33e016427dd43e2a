// The map picture: loading a map file (a JPEG with its corners in its
// comment, or a packed map's two pictures), its scale, the zoom between a
// packed map's pictures, the corners written by geo-tagging, and the map
// area's layout.
#include "NavPicture.h"
#include "NavPaint.h"
#include "NavSources.h"
#include "UGeoTag.h"

#include "common/mappicture/GeoComment.h"
#include "common/mappicture/JpegComment.h"
#include "common/mappicture/MapPicture.h"
#include "navigation/model/Geodesy.h"
#include "navigation/model/NavNeeds.h"
#include "navigation/model/NewMap.h"

#include "platform/Dialogs.h"
#include "platform/FirstUse.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/Gauges.h"
#include "platform/widgets/ModalShow.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include "platform/FileSave.h"
#include <QScreen>
#include <QToolButton>

#include <cmath>
#include <optional>

using nav::colors::kSilver;

TNavPicture::TNavPicture(const Host &host)
    : m_host(host)
{
    if (m_host.sources->PackedMapSupport())
        OpenPictureDialog.Filter = QStringLiteral("(*.jpg, *.svz)|*.jpg;*.svz|(*.jpg)|*.jpg|(*.svz)|*.svz");
}

void TNavPicture::BuildControls(QWidget *panel)
{
    m_panel = panel;
    Panel1Caption = new QLabel(panel);
    Panel1Caption->setObjectName("Panel1Caption");
    Panel1Caption->setAlignment(Qt::AlignCenter);
    nav::SetFontColor(Panel1Caption, kSilver);
    Image1 = new QLabel(panel);
    Image1->setObjectName("Image1");
    Image1->setScaledContents(true);
    // Nothing is drawn on the ladder; the map below takes its mouse events.
    ImgAltitudeLadder = new QLabel(panel);
    ImgAltitudeLadder->setObjectName("ImgAltitudeLadder");
    ImgAltitudeLadder->setAttribute(Qt::WA_TransparentForMouseEvents);
    ImgAltitudeLadder->setGeometry(0, 0, 200, 0);
    ImageGrid = new platform::TOverlayImage(panel);
    ImageGrid->setObjectName("ImageGrid");
    ImageGrid->setMouseTracking(true);
    ImageGrid->hide();
}

QRect TNavPicture::MapRect() const { return Image1 ? Image1->geometry() : QRect(); }

bool TNavPicture::IsOverlay(const QObject *o) const { return ImageGrid && o == ImageGrid; }

void TNavPicture::ShowOnMap(const QPixmap &picture) { Image1->setPixmap(picture); }

void TNavPicture::FirstShow()
{
    Panel1Caption->setText(nav::Tr(QStringLiteral("Please select 'Load Picture' in File menu...")));
    ImageGrid->show();
}

QToolButton *TNavPicture::BuildZoomButton(QWidget *buttons)
{
    BToogleMapView = new QToolButton(buttons);
    BToogleMapView->setObjectName("BToogleMapView");
    BToogleMapView->setText(QStringLiteral("Zoom"));
    BToogleMapView->setToolTip(QStringLiteral("Toogle Zoom"));
    BToogleMapView->hide();
    connect(BToogleMapView, &QToolButton::clicked, this, [this] { BToogleMapViewClick(); });
    return BToogleMapView;
}

namespace {

QString errorCaption() { return nav::Tr(QStringLiteral("ERROR")); }

bool isPackedMapName(const QString &file)
{
    return QFileInfo(file).suffix().compare(QLatin1String("svz"), Qt::CaseInsensitive) == 0;
}

bool isJpegName(const QString &file)
{
    const QString suffix = QFileInfo(file).suffix();
    return suffix.compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0
           || suffix.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString TNavPicture::DefaultMapFile() const
{
    if (!OpenPictureDialog.FileName.isEmpty() && QFileInfo::exists(OpenPictureDialog.FileName))
        return OpenPictureDialog.FileName;
    for (const char *name : {"earth.svz", "blank.jpg"}) {
        const QString path = platform::BesideProgramForRead(QLatin1String(name));
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

void TNavPicture::showPicture(const QPixmap &picture, float aspect)
{
    // The lines went with the old picture.
    if (m_host.pictureChanged)
        m_host.pictureChanged();
    m_picture = picture;
    MapAspect = aspect;
    Panel1Resize();
}

QPixmap TNavPicture::Fitted(const QPixmap &picture, QSize size)
{
    for (const FittedCopy &f : m_fitted)
        if (f.key == picture.cacheKey() && f.size == size)
            return f.picture;
    FittedCopy f{picture.cacheKey(), size, picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)};
    m_fitted[1] = m_fitted[0];
    m_fitted[0] = f;
    return f.picture;
}

// Image1 shows the picture stretched to its size, scaled once per picture and size.
void TNavPicture::FitPicture()
{
    if (m_picture.isNull() || Image1->width() <= 0 || Image1->height() <= 0) {
        Image1->clear();
        return;
    }
    // The mission's lines, while they belong to this picture at this size.
    if (m_host.withLines) {
        const QPixmap lines = m_host.withLines(m_picture.cacheKey(), Image1->size());
        if (!lines.isNull()) {
            Image1->setPixmap(lines);
            return;
        }
    }
    Image1->setPixmap(Fitted(m_picture, Image1->size()));
}

bool TNavPicture::LoadMapPicture(const QString &file, bool clearList)
{
    m_host.buildControls();
    // The zoom button shows only for a packed map; set once, so a zoom
    // between its pictures moves nothing on the panel. A file that cannot
    // be shown leaves it as it was.
    bool zoomButton = !BToogleMapView->isHidden();
    struct ZoomButton {
        QToolButton *button;
        const bool &shown;
        ~ZoomButton()
        {
            if (button->isHidden() == shown)
                button->setVisible(shown);
        }
    } zoom{BToogleMapView, zoomButton};
    nav::NavNeeds &needs = nav::Needs();
    QString comment;
    QPixmap picture;
    float aspect = 1.0f;
    const bool packed = m_host.sources->PackedMapSupport() && isPackedMapName(file);
    std::optional<decltype(m_packed)> unpacked;
    // Decode first: a file that cannot be shown leaves list, picture,
    // corners, scale and names as they were.
    if (packed) {
        // A packed map's pictures are decoded once per load; the zoom swaps them.
        if (clearList || m_packed.file != file) {
            const QString folder = m_host.sources->MapTempFolder();
            if (m_host.sources->Utility().ReadSVZ(file, folder) == 0) {
                platform::ShowMessage(m_host.window, nav::Tr(QStringLiteral("File corrupted !")), errorCaption(),
                                      platform::MsgIcon::Error);
                return false;
            }
            decltype(m_packed) loaded;
            loaded.file = file;
            const char *const names[] = {"svmapgen.jpg", "svmapgen1.jpg"};
            // Both pictures stay decoded while the map is shown: one budget for both.
            nav::PictureBudget budget;
            for (int i = 0; i < 2; ++i) {
                const QString path = QDir(folder).filePath(QLatin1String(names[i]));
                QString error;
                std::optional<nav::TMyJPEG> jpeg = nav::LoadPictureFile(path, &error, &budget);
                if (!jpeg) {
                    platform::ShowMessage(m_host.window,
                                          nav::Tr(QStringLiteral("Can't read picture %1\n%2")).arg(path, error),
                                          errorCaption(), platform::MsgIcon::Error);
                    return false;
                }
                PackedPicture &p = loaded.pictures[std::size_t(i)];
                p.comment = nav::ReadJpegComment(jpeg->bytes);
                p.aspect = nav::PictureAspect(jpeg->image);
                p.picture = QPixmap::fromImage(std::move(jpeg->image));
            }
            unpacked = std::move(loaded);
        }
        const auto &shown = unpacked ? *unpacked : m_packed;
        // Both fitted now: the zoom then only swaps them.
        Fitted(shown.pictures[ToogleMapViewTag == 1 ? 0 : 1].picture, Image1->size());
        const PackedPicture &p = shown.pictures[ToogleMapViewTag == 1 ? 1 : 0];
        picture = p.picture;
        comment = p.comment;
        aspect = p.aspect;
    } else {
        QString error;
        std::optional<nav::TMyJPEG> jpeg = nav::LoadPictureFile(file, &error);
        if (!jpeg) {
            platform::ShowMessage(m_host.window, nav::Tr(QStringLiteral("Can't read picture %1\n%2")).arg(file, error),
                                  errorCaption(), platform::MsgIcon::Error);
            return false;
        }
        comment = nav::ReadJpegComment(jpeg->bytes);
        aspect = nav::PictureAspect(jpeg->image);
        picture = QPixmap::fromImage(std::move(jpeg->image));
    }
    // The map on show under another name (a copy, a renamed file): the same
    // corners, so the points still lie where they were planned. The list
    // stays; only the map's name changes.
    const bool sameMap = clearList && !m_shownCorners.isEmpty() && comment == m_shownCorners;
    // A new map empties the list: points no file has are not lost without a word.
    const bool emptiesList = clearList && !sameMap;
    if (emptiesList && !needs.MayClearList())
        return false;
    if (unpacked)
        m_packed = std::move(*unpacked);
    m_packedShown = packed;
    zoomButton = packed;
    needs.SetMapFileName(QFileInfo(file).fileName());
    OpenPictureDialog.FileName = file;
    if (emptiesList)
        needs.ClearList();
    showPicture(picture, aspect);
    m_shownCorners.clear();

    if (comment == QLatin1String(nav::kNoComment)) {
        const int answer = platform::ShowMessage(
            m_host.window,
            nav::Tr(QStringLiteral("No GPS position data found in picture.\n\rDo you want to add the data now ?")),
            nav::Tr(QStringLiteral("Add GPS data to file ?")), platform::MsgIcon::Question, platform::MB_YESNO);
        if (answer == platform::IDYES) {
            GeoTagPicture();
        } else {
            m_picture = QPixmap();
            FitPicture();
        }
        return true;
    }
    const nav::GeoComment geo = nav::ParseGeoComment(comment);
    switch (geo.outcome) {
    case nav::GeoComment::Outcome::WordCount:
        platform::ShowMessage(
            m_host.window,
            nav::Tr(QString::asprintf("Illegal GPS JPEG comment! \n\r%d words not 10 !\n\n", geo.words) + comment),
            errorCaption(), platform::MsgIcon::Error);
        return true;
    case nav::GeoComment::Outcome::WrongHeader:
        platform::ShowMessage(m_host.window, nav::Tr(QStringLiteral("Wrong header in JPEG comment!")), errorCaption(),
                              platform::MsgIcon::Error);
        return true;
    case nav::GeoComment::Outcome::BadCorners:
        platform::ShowMessage(m_host.window, nav::Tr(QStringLiteral("Can't read GPS coordinates from JPEG comment !")),
                              errorCaption(), platform::MsgIcon::Error);
        return true;
    case nav::GeoComment::Outcome::Corners:
        break;
    }
    Map.MapCorners = geo.corners;
    m_shownCorners = comment;
    showGeoTagEdges();
    Map.UpdateMapScale(Image1->width(), Image1->height());
    m_host.scaleChanged();
    ImageGrid->raise();
    if (Map.PixPerDegX != 0 && Map.PixPerDegY != 0)
        m_host.setTargetPoint(Map.LeftEdge() + (Image1->width() / 2.0) / Map.PixPerDegX,
                              Map.BottomEdge() + (Image1->height() / 2) / Map.PixPerDegY);
    // A new map's overlay follows its scale (the zoom draws it itself).
    if (clearList)
        m_host.drawOverlay();
    return true;
}

bool TNavPicture::OpenMapFile(const QString &file)
{
    return LoadMapPicture(file, true);
}

void TNavPicture::BLoadPictureClick()
{
    m_host.buildControls();
    const QString file = platform::Dialogs().OpenFileName(m_host.window, nav::Tr(QStringLiteral("Load Picture...")),
                                                          OpenPictureDialog.FileName,
                                                          platform::QtFileFilter(OpenPictureDialog.Filter));
    if (!file.isEmpty())
        OpenMapFile(file);
}

void TNavPicture::GeoTag1Click()
{
    GeoTagPicture();
}

// The geo-tag window shows the corners of the map loaded last; it is made on
// its first use and then takes the corners known by then.
void TNavPicture::showGeoTagEdges()
{
    m_geoTagEdgesKnown = true;
    if (FGeoTag)
        FGeoTag->SetEdges(Map.TopLeftLat(), Map.BottomEdge(), Map.LeftEdge(), Map.RightEdge());
}

void TNavPicture::GeoTagPicture()
{
    if (!FGeoTag && platform::Built(FGeoTag) && m_geoTagEdgesKnown)
        FGeoTag->SetEdges(Map.TopLeftLat(), Map.BottomEdge(), Map.LeftEdge(), Map.RightEdge());
    if (!FGeoTag)
        return;
    const QString file = OpenPictureDialog.FileName;
    // Only a picture on show, read from a JPEG file of its own, can carry the corners.
    if (m_picture.isNull() || file.isEmpty() || m_packedShown || !isJpegName(file)) {
        platform::ShowMessage(m_host.window,
                              nav::Tr(QStringLiteral("GeoTag works on a JPEG map picture: load one with \"Load "
                                                     "Picture...\" first (a packed map is not changed).")),
                              errorCaption(), platform::MsgIcon::Error);
        return;
    }
    if (platform::ShowModal(FGeoTag) != QDialog::Accepted)
        return;
    const QString text = nav::GeoText(FGeoTag->EOben->value(), FGeoTag->EUnten->value(), FGeoTag->ELinks->value(),
                                      FGeoTag->ERechts->value());
    // The picture as shown, encoded again, with the corners in front; the
    // file is replaced whole or not at all.
    const QByteArray bytes = nav::WriteJpegComment(nav::EncodeJpeg(m_picture.toImage()), text);
    QString why;
    if (!platform::SaveFileWhole(file, bytes, &why)) {
        platform::ShowMessage(m_host.window, nav::Tr(QStringLiteral("Can't write %1\n%2")).arg(file, why),
                              errorCaption(), platform::MsgIcon::Error);
        return;
    }
    OpenMapFile(file);
}

bool TNavPicture::CreateMap(double lat, double lon, double widthM, double heightM)
{
    m_host.buildControls();
    QString error;
    const std::optional<std::array<double, 8>> corners = nav::NewMapCorners(lat, lon, widthM, heightM, &error);
    if (!corners) {
        platform::ShowMessage(m_host.window, nav::Tr(error), errorCaption(), platform::MsgIcon::Error);
        return false;
    }
    nav::Needs().ClearList();
    m_shownCorners.clear();
    Map.MapCorners = *corners;
    showGeoTagEdges();
    Map.UpdateMapScale(Image1->width(), Image1->height());
    m_host.scaleChanged();
    ImageGrid->raise();
    // The new map has no file.
    m_packedShown = false;
    m_picture = QPixmap::fromImage(nav::BlankMapPicture(Image1->size(), *corners));
    FitPicture();
    return true;
}

void TNavPicture::reloadPackedPicture()
{
    LoadMapPicture(OpenPictureDialog.FileName, false);
    m_host.afterZoom();
}

void TNavPicture::BToogleMapViewClick()
{
    m_host.buildControls();
    ToogleMapViewTag = 1 - ToogleMapViewTag;
    reloadPackedPicture();
}

void TNavPicture::FormMouseWheelUp()
{
    m_host.buildControls();
    if (BToogleMapView->isHidden() || ToogleMapViewTag != 0)
        return;
    ToogleMapViewTag = 1;
    reloadPackedPicture();
}

void TNavPicture::FormMouseWheelDown()
{
    m_host.buildControls();
    if (BToogleMapView->isHidden() || ToogleMapViewTag != 1)
        return;
    ToogleMapViewTag = 0;
    reloadPackedPicture();
}

// The picture, its overlay and the labels over the map follow the map area;
// the window stays wide enough to show the picture at its own aspect.
void TNavPicture::Panel1Resize()
{
    const QRect area(QPoint(0, 0), m_panel->size());
    Panel1Caption->setGeometry(area);
    Image1->setGeometry(area);
    ImageGrid->setGeometry(area);
    ImgAltitudeLadder->setGeometry(0, 0, 200, Image1->height());
    FitPicture();
    // Wide enough for the picture at its aspect, never wider than the screen
    // (a very wide picture must not push the window off it). The map's own
    // width does not count: the window could never be made narrower again.
    const double wanted = double(Image1->height()) * MapAspect;
    const int pictureWidth = std::isfinite(wanted) ? int(std::min(wanted, 1e6)) : 0;
    QWidget *window = m_host.window;
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 790;
    window->setMinimumWidth(std::max(790, std::min(pictureWidth, screenWidth)));
    m_host.afterLayout(Image1->size());
}

void TNavPicture::Image1MouseMove(QPoint at)
{
    const QPointF geo = Map.MapPixelToGeo(at.x(), at.y(), Image1->height());
    double distance = 0;
    int angle = 0;
    if (nav::Needs().GeneratorArmed()) {
        const QPointF target = m_host.targetPoint();
        distance = nav::GetDistance(target.y(), target.x(), geo.y(), geo.x());
        angle = nav::CompassAngle(nav::GetBearing(target.y(), target.x(), geo.y(), geo.x()));
    }
    m_host.window->setWindowTitle(nav::PointerCaption(nav::Tr(QString::fromLatin1(nav::kPointerCaptionPattern)),
                                                      Image1->width(), Image1->height(), geo.y(), geo.x(), distance,
                                                      angle));
}
