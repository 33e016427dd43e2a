#include "draw.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QMessageBox>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSlider>
#include <QStandardPaths>
#include <QSurfaceFormat>

#include "FormPlacement.h"

namespace {

// The window as the form lays it out: placed at 460, 202; the black strip at
// the bottom holds the slider at 32, 1 (545 x 13), which keeps its right margin
// when the window grows.
constexpr int FormLeft = 460;
constexpr int FormTop = 202;
constexpr int FormClientWidth = 611;
constexpr int FormClientHeight = 451;
constexpr int PanelHeight = 16;
constexpr int SliderLeft = 32;
constexpr int SliderTop = 1;
constexpr int SliderHeight = 13;
constexpr int SliderRightMargin = FormClientWidth - SliderLeft - 545;

constexpr double ModelDistance = 5.25;

const char *const PlacementSection = "3DView";

QSurfaceFormat ViewFormat()
{
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setVersion(2, 1);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  format.setRedBufferSize(8);
  format.setGreenBufferSize(8);
  format.setBlueBufferSize(8);
  format.setAlphaBufferSize(0);
  format.setDepthBufferSize(16);
  format.setStencilBufferSize(0);
  return format;
}

// Whether a fixed-function OpenGL context can be made here; the text of the
// failure otherwise.
QString CheckOpenGL()
{
  QOpenGLContext context;
  context.setFormat(ViewFormat());
  if (!context.create())
    return QStringLiteral("ChoosePixelFormat failed");
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  if (!surface.isValid() || !context.makeCurrent(&surface))
    return QStringLiteral("SetPixelFormat failed");
  context.doneCurrent();
  return QString();
}

// Shown without an event loop of its own: the host cannot count a loop run
// here, and what it runs on a timer (its poll) would stand still behind the
// box whenever the box opened inside one of its runs.
void ShowErrorBox(const QString &text, const QString &caption)
{
  auto *box = new QMessageBox(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
}

} // namespace

std::function<void(const QString &, const QString &)> TOpenGL_Form::ErrorReporter;

// ---------------------------------------------------------------------------

TGLView::TGLView(TOpenGL_Form *form) : QOpenGLWidget(form), FForm(form)
{
  setObjectName(QStringLiteral("GLView"));
  setFormat(ViewFormat());
}

TGLView::~TGLView()
{
  if (QOpenGLContext *ctx = context()) {
    disconnect(ctx, nullptr, this, nullptr);
    ReleaseLists();
  }
}

void TGLView::ReleaseLists()
{
  makeCurrent();
  FForm->ReleaseGL();
  doneCurrent();
}

void TGLView::initializeGL()
{
  // The lists live in this context; they go with it (the view may get a new
  // context when it moves to another window).
  connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &TGLView::ReleaseLists, Qt::UniqueConnection);
  const qreal ratio = devicePixelRatioF();
  FForm->InitGL(qRound(width() * ratio), qRound(height() * ratio));
}

void TGLView::resizeGL(int w, int h)
{
  const qreal ratio = devicePixelRatioF();
  FForm->SetupProjection(qRound(w * ratio), qRound(h * ratio));
}

void TGLView::paintGL()
{
  FForm->DrawScene();
}

// ---------------------------------------------------------------------------

TOpenGL_Form::TOpenGL_Form(QWidget *parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("OpenGL_Form"));
  setWindowTitle(QStringLiteral("Simulation"));
  // Black behind the view, so a window without OpenGL stays blank and black.
  QPalette formPalette = palette();
  formPalette.setColor(QPalette::Window, Qt::black);
  setPalette(formPalette);
  setAutoFillBackground(true);

  Panel2 = new QFrame(this);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setFrameShape(QFrame::NoFrame);
  Panel2->setAutoFillBackground(true);
  QPalette panelPalette = Panel2->palette();
  panelPalette.setColor(QPalette::Window, Qt::black);
  Panel2->setPalette(panelPalette);

  GierOffset = new QSlider(Qt::Horizontal, Panel2);
  GierOffset->setObjectName(QStringLiteral("GierOffset"));
  GierOffset->setRange(-180, 180);
  GierOffset->setValue(0);
  GierOffset->setToolTip(QStringLiteral("Gier-Offset"));
  GierOffset->setStyleSheet(QStringLiteral(
      "QSlider::groove:horizontal { background: #303030; height: 5px; }"
      "QSlider::sub-page:horizontal { background: #00a000; }"
      "QSlider::add-page:horizontal { background: #303030; }"
      "QSlider::handle:horizontal { background: #00ff00; width: 7px; margin: -4px 0; }"));

  setGeometry(FormLeft, FormTop, FormClientWidth, FormClientHeight);
  RestorePlacement();
  FormResize();

  // The program never destroys the window: keep its placement when it ends.
  if (QCoreApplication *app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, [this]() {
      if (isVisible())
        StorePlacement();
    });
  FormCreate();
}

TOpenGL_Form::~TOpenGL_Form()
{
  FormDestroy();
}

void TOpenGL_Form::SetAngles(int16_t yaw, int16_t nick, int16_t roll)
{
  // The offset is taken when angles arrive, not when the slider moves.
  FGier = static_cast<float>(yaw - GierOffset->value());
  FNick = static_cast<float>(nick);
  FRoll = static_cast<float>(roll);
}

int TOpenGL_Form::DrawFrame()
{
  if (!FGLReady || !isVisible())
    return 0;
  GLView->repaint();
  return 1;
}

QString TOpenGL_Form::PlacementFile()
{
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Skyvane.ini");
}

void TOpenGL_Form::setVisible(bool visible)
{
  // The first show sets OpenGL up before the window appears: a window that
  // holds an OpenGL view must be made for one from the start.
  if (visible && FFirstShow)
    FormShow();
  QWidget::setVisible(visible);
}

void TOpenGL_Form::showEvent(QShowEvent *event)
{
  QWidget::showEvent(event);
  if (FGLFailure.isEmpty())
    return;
  // Without a context the view stays blank for good; say so once and close
  // the window once its show is done.
  const QString failure = FGLFailure;
  FGLFailure.clear();
  QMetaObject::invokeMethod(
      this,
      [this, failure]() {
        if (ErrorReporter)
          ErrorReporter(failure, QStringLiteral("Error"));
        else
          ShowErrorBox(failure, QStringLiteral("Error"));
        close();
      },
      Qt::QueuedConnection);
}

void TOpenGL_Form::hideEvent(QHideEvent *event)
{
  QWidget::hideEvent(event);
  if (!event->spontaneous())
    StorePlacement();
}

void TOpenGL_Form::resizeEvent(QResizeEvent *event)
{
  QWidget::resizeEvent(event);
  FormResize();
}

void TOpenGL_Form::FormShow()
{
  FFirstShow = false;
  // Only a platform that can make a fixed-function context gets the OpenGL
  // view; without it the window shows its strip over an empty area.
  FGLFailure = CheckOpenGL();
  if (!FGLFailure.isEmpty())
    return;
  // The picture covers the whole client area; the strip lies over its bottom.
  GLView = new TGLView(this);
  FormResize();
  GLView->show();
}

void TOpenGL_Form::FormResize()
{
  const int w = width();
  const int h = height();
  if (GLView)
    GLView->setGeometry(0, 0, w, h);
  Panel2->setGeometry(0, h - PanelHeight, w, PanelHeight);
  Panel2->raise();
  GierOffset->setGeometry(SliderLeft, SliderTop, qMax(0, w - SliderLeft - SliderRightMargin), SliderHeight);
  // The projection follows through the view's own resize (SetupProjection).
}

void TOpenGL_Form::FormDestroy()
{
  if (isVisible())
    StorePlacement();
  // The view goes first, while this window is still whole: its context frees
  // the display lists on the way out.
  delete GLView;
  GLView = nullptr;
}

void TOpenGL_Form::InitGL(int width, int height)
{
  FLists = scene::InitGL(width, height);
  FDistance = ModelDistance;
  FGier = 0.0f;
  FNick = 0.0f;
  FRoll = 0.0f;
  FGLReady = true;
}

void TOpenGL_Form::SetupProjection(int width, int height)
{
  scene::SetupProjection(width, height);
}

void TOpenGL_Form::DrawScene()
{
  if (FGLReady)
    scene::DrawScene(FLists, FDistance, FGier, FNick, FRoll);
}

void TOpenGL_Form::ReleaseGL()
{
  if (FGLReady)
    scene::DeleteDisplayLists(FLists);
  FGLReady = false;
}

void TOpenGL_Form::RestorePlacement()
{
  const auto place = placement::ReadPlacement(QFile::encodeName(PlacementFile()).toStdString(), PlacementSection);
  if (!place)
    return;
  move(place->Left, place->Top);
  resize(place->Width, place->Height);
  if (place->Maximized)
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TOpenGL_Form::StorePlacement()
{
  placement::TPlacement place;
  const bool maximized = isMaximized();
  const QRect normal = maximized ? normalGeometry() : QRect(pos(), size());
  place.Left = normal.x();
  place.Top = normal.y();
  place.Width = normal.width();
  place.Height = normal.height();
  place.Maximized = maximized;
  placement::WritePlacement(QFile::encodeName(PlacementFile()).toStdString(), PlacementSection, place);
}

#include "moc_draw.cpp"
