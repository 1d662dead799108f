#pragma once

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <random>

namespace moxen {
class SessionHost;
namespace sim {
class World;
}
} // namespace moxen

namespace moxen::soak {

// Draws the soak's next step, in the script runner's format, from what the world shows now: the system
// (applications, items, permissions, faults, another manager), the user's hand (clicks, hovers,
// ⌘-drags, the shortcut, the keyboard's way into the menu bar, menus, the expansion bar's pictures, the
// settings window) and Moxen's life (quit, kill and launch). Only steps that can be carried out in the
// present state are drawn; a gesture that takes several steps (open a menu, then choose) is drawn whole and
// handed out one step at a time.
class StepMaker {
public:
    StepMaker(std::mt19937_64& random, const QStringList& catalogue, QString competitor);

    QJsonObject next(const sim::World& world, const SessionHost& host);

private:
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_random); }
    QJsonObject systemStep(const sim::World& world);
    QJsonObject userStep(const sim::World& world);
    QJsonObject faultStep(const sim::World& world);
    QJsonObject screenStep();
    // ⌃F8, the arrows and a press, drawn whole.
    QJsonObject keyboardGesture();
    // What the user does with Moxen's own windows and menus: the bar's pictures, the settings window.
    QJsonObject moxenStep(const SessionHost& host);
    QJsonObject settingsStep(const SessionHost& host);
    QJsonObject then(QList<QJsonObject> steps);

    std::mt19937_64& m_random;
    QStringList m_catalogue; // bundle identifiers launchApp may start, the other manager's excluded
    QString m_competitor;
    int m_itemsAdded = 0;
    QList<QJsonObject> m_then; // the rest of a gesture drawn whole
};

} // namespace moxen::soak
