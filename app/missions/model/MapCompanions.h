#pragma once

#include <QObject>

namespace missions {

// What the map tells the windows that work from its target point (the
// waypoint generator, fly-to and the flight simulator), built or not: its
// click on the picture enables their commands, and one built after that
// click finds them enabled; closing the map hides the generator and the
// simulator. Each window follows it from its build on.
class MapCompanions : public QObject {
    Q_OBJECT
public:
    bool TargetPointChosen() const { return m_targetPointChosen; }
    void ChooseTargetPoint()
    {
        m_targetPointChosen = true;
        emit TargetPointClicked();
    }
    // Has `window` enable its commands with the click, at once when it came before.
    template <class Window>
    void EnableOnClick(Window *window, void (Window::*enable)()) const
    {
        if (m_targetPointChosen)
            (window->*enable)();
        connect(this, &MapCompanions::TargetPointClicked, window, enable);
    }
    void HideGenerator() { emit GeneratorHideAsked(); }
    void HideSimulator() { emit SimulatorHideAsked(); }

signals:
    void TargetPointClicked();
    void GeneratorHideAsked();
    void SimulatorHideAsked();

private:
    bool m_targetPointChosen = false;
};

} // namespace missions
