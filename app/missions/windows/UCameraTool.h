#pragma once

#include "missions/model/CameraFootprint.h"

#include "platform/widgets/FormStorage.h"

#include <QDialog>
#include <QRect>

#include <array>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace platform { class TVrMatrix; }

// The camera tool: the ground size of one picture from the camera's chip,
// focal length and altitude, and from the wanted overlap the distances
// between the points of an area grid, copied into the generator. The models
// come from "camera.ini" beside the program.
class TFCameraTool : public QDialog {
    Q_OBJECT
public:
    explicit TFCameraTool(QWidget *parent = nullptr);
    ~TFCameraTool() override;

    QComboBox *CBCameraList = nullptr;
    int CBCameraListTag = 0;   // the index of the chosen entry (stored)
    QGroupBox *GroupManual = nullptr;
    QLabel *LManWidth = nullptr, *LManHeight = nullptr;
    QDoubleSpinBox *EChipWidth = nullptr, *EChipHeight = nullptr;
    QSpinBox *EAltitude = nullptr, *EFocalLength = nullptr, *EOverlappingX = nullptr, *EOverlappingY = nullptr;
    platform::TVrMatrix *EDistanceX = nullptr, *EDistanceY = nullptr;
    // The overlap previews: each second rectangle is drawn with a not-xor
    // pen over the first, so their overlap shows.
    QRect ShapeX1, ShapeX2, ShapeY1, ShapeY2;
    QCheckBox *CBAutoTrigger = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;
    QLabel *LItemName = nullptr;   // hidden: the chosen model's name

    // Chip sizes of the model list's entries; the last computed spacings.
    std::vector<missions::Chip> ChipTable;
    int SpacingX = 0, SpacingY = 0;

    platform::TFormStorage FormStorage1{QStringLiteral("CameraTool")};

    void FormCreate();
    void FormPaint();
    void CBCameraListChange();
    void FormClick();
    void ComputeFootprint();
    // Shows the tool modally, its altitude set to the generator's.
    void ShowForAltitude(int altitude);
    void Button1Click();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // A place or size of the design in the window's font.
    int px(int v) const { return qRound(v * m_scale); }
    double m_scale = 1;

    void buildWindow();
    void restoreSettings();
    void saveSettings();
    void enableManual(bool on);
    void drawPreviews(QPainter &p) const;
    std::array<QWidget *, missions::kCameraInputCount> inputEdits() const;

    bool m_firstPaint = true;
};

extern TFCameraTool *FCameraTool;
