#pragma once

#include <QDialog>

class QDoubleSpinBox;
class QLabel;
class QPushButton;

// The corner dialog "Please insert GPS positions...": the four edges of a map
// picture, which "Save to file" writes into the picture's comment.
class TFGeoTag : public QDialog {
    Q_OBJECT
public:
    explicit TFGeoTag(QWidget *parent = nullptr);

    QDoubleSpinBox *EOben = nullptr;     // top latitude
    QDoubleSpinBox *ELinks = nullptr;    // left longitude
    QDoubleSpinBox *ERechts = nullptr;   // right longitude
    QDoubleSpinBox *EUnten = nullptr;    // bottom latitude
    QLabel *Lol = nullptr, *Lor = nullptr, *Lul = nullptr, *Lur = nullptr;
    QPushButton *Button1 = nullptr;      // "Save to file"
    QPushButton *Button2 = nullptr;      // "Cancel"

    // Sets the four edges at once (the labels follow); edges off the
    // earth (see nav::EdgesOnEarth) are refused and change nothing.
    bool SetEdges(double top, double bottom, double left, double right);
    void ShowCornerLabels();
    void FormShow();
    void EObenChange();

protected:
    void showEvent(QShowEvent *e) override;
};

extern TFGeoTag *FGeoTag;
