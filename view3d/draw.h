#pragma once

#include <cstdint>
#include <functional>

#include <QOpenGLWidget>
#include <QString>
#include <QWidget>

#include "SceneGL.h"

class QFrame;
class QSlider;
class TOpenGL_Form;

// The drawing surface of the 3D window: an OpenGL area with a compatibility
// context (fixed-function calls) that hands its GL events to the window.
class TGLView : public QOpenGLWidget {
  Q_OBJECT

public:
  explicit TGLView(TOpenGL_Form *form);
  ~TGLView() override;

protected:
  void initializeGL() override;
  void resizeGL(int w, int h) override;
  void paintGL() override;

private:
  void ReleaseLists();

  TOpenGL_Form *FForm;
};

// The 3D window "Simulation": a simple four-armed multicopter turned by yaw,
// nick and roll, with the yaw-offset slider GierOffset in a black strip at the
// bottom. Created hidden by _DLL_Init; the program shows, closes, raises and
// queries it as an ordinary window. Its placement is kept in the INI file
// "Skyvane", section "3DView", in the user's configuration folder.
class TOpenGL_Form : public QWidget {
  Q_OBJECT
  // The angles of the next drawing, in degrees.
  Q_PROPERTY(float Gier READ Gier)
  Q_PROPERTY(float Nick READ Nick)
  Q_PROPERTY(float Roll READ Roll)

public:
  explicit TOpenGL_Form(QWidget *parent = nullptr);
  ~TOpenGL_Form() override;

  // Keeps the angles of the next drawing: yaw less the slider's offset, nick,
  // roll. Draws nothing.
  void SetAngles(int16_t yaw, int16_t nick, int16_t roll);
  // Draws one frame with the kept angles: non-zero when a frame was shown, 0
  // while the view has no working OpenGL context or is hidden.
  int DrawFrame();

  float Gier() const { return FGier; }
  float Nick() const { return FNick; }
  float Roll() const { return FRoll; }

  QFrame *Panel2 = nullptr;
  QSlider *GierOffset = nullptr;
  // The OpenGL view, made at the first show when OpenGL can be used; null before.
  TGLView *GLView = nullptr;

  void setVisible(bool visible) override;

  // How the window reports that it cannot draw (text, caption): a message box
  // without owner by default; tests put their own catcher here.
  static std::function<void(const QString &, const QString &)> ErrorReporter;

  // The INI file that keeps the window's placement.
  static QString PlacementFile();

protected:
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  friend class TGLView;

  void FormCreate() {}
  void FormShow();
  void FormResize();
  void FormDestroy();

  void InitGL(int width, int height);
  void SetupProjection(int width, int height);
  void DrawScene();
  void ReleaseGL();

  void RestorePlacement();
  void StorePlacement();

  double FDistance = 0.0;
  float FGier = 0.0f;
  float FNick = 0.0f;
  float FRoll = 0.0f;
  scene::SceneLists FLists;
  bool FGLReady = false;
  // The first show checks and sets up OpenGL; later shows do not try again.
  bool FFirstShow = true;
  QString FGLFailure;  // set by a failed first show until it is reported
};
