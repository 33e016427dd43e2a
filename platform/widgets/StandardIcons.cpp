#include "StandardIcons.h"

#include <QFile>
#include <QIconEngine>
#include <QWidget>

#include <memory>

namespace platform {
namespace {

struct Pictures {
    QStyle::StandardPixmap which;
    const char *name;   // the pictures are "<name>-<size>.png"
    int sizes[3];       // 0: none
};

// The styles' own pictures for these icons, as they draw them when the theme
// has none.
constexpr Pictures kPictures[] = {
    {QStyle::SP_FileDialogInfoView, "fileinfo", {16, 32, 128}},
    {QStyle::SP_FileDialogDetailedView, "viewdetailed", {16, 32, 128}},
    {QStyle::SP_BrowserReload, "refresh", {24, 32, 0}},
    {QStyle::SP_MediaSkipBackward, "media-skip-backward", {16, 32, 0}},
};

QString PictureFile(const Pictures &p, int size)
{
    return QStringLiteral(":/qt-project.org/styles/commonstyle/images/") + QLatin1String(p.name) + QLatin1Char('-')
        + QString::number(size) + QLatin1String(".png");
}

// Reads the pictures when the icon is first drawn or measured: a button made
// at start-up and shown later does not read them while the program starts.
class PicturesIconEngine : public QIconEngine {
public:
    explicit PicturesIconEngine(const Pictures &p) : m_pictures(p), m_icon(std::make_shared<QIcon>()) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal) override
    {
        return pixmap(size, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("PicturesIconEngine"); }
    QIconEngine *clone() const override { return new PicturesIconEngine(*this); }

private:
    QIcon &icon()
    {
        if (m_icon->isNull())
            for (int size : m_pictures.sizes)
                if (size)
                    m_icon->addFile(PictureFile(m_pictures, size), QSize(size, size));
        return *m_icon;
    }

    Pictures m_pictures;
    std::shared_ptr<QIcon> m_icon;   // shared by the copies of the icon
};

} // namespace

QIcon StandardIcon(QStyle::StandardPixmap which, const QWidget *widget)
{
    for (const Pictures &p : kPictures)
        if (p.which == which && QFile::exists(PictureFile(p, p.sizes[0])))
            return QIcon(new PicturesIconEngine(p));
    return widget->style()->standardIcon(which, nullptr, widget);
}

} // namespace platform
