#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

class QObject;

namespace moxen::sim {

class MoxenHost;
class WindowContentHost;
class World;

// What a script's snapshot records: the menu bar as the world shows it, the open windows and menus,
// Moxen's model (every observable property), its preference file, and the elements of Moxen's visible
// windows (from contents, when given).
QJsonObject makeSnapshot(const QString& name, const World& world, const MoxenHost& host,
                         WindowContentHost* contents = nullptr);

// What a replay must reach to have done what the recorded session did: the menu bar's items left to
// right, whether Moxen runs, every entry's group, the model's preferences and the preference file,
// expanded, editing, paused, and the item out for temporary use. Taken from a snapshot.
QJsonObject replayState(const QJsonObject& snapshot);

// Moxen's visible windows, front to back, each with its visible elements in reading order.
QJsonArray uiToJson(WindowContentHost& contents);

// Every property the model's class declares, by name. Values the host does not convert become their
// plain JSON form (optional values: null or the value); values of an unknown type become null.
QJsonObject modelToJson(const QObject& model, const MoxenHost& host);
QJsonValue valueToJson(const QVariant& value, const MoxenHost& host);

} // namespace moxen::sim
