#pragma once

#include <QJsonObject>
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
// ⌘-drags, the shortcut, menus) and Moxen's life (quit and launch). Only steps that can be carried out
// in the present state are drawn.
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

    std::mt19937_64& m_random;
    QStringList m_catalogue; // bundle identifiers launchApp may start, the other manager's excluded
    QString m_competitor;
    int m_itemsAdded = 0;
};

} // namespace moxen::soak
