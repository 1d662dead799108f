#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

class QObject;

namespace moxen::sim {

class MoxenHost;
class World;

// What a script's snapshot records: the menu bar as the world shows it, the open windows and menus,
// Moxen's model (every observable property) and its preference file.
QJsonObject makeSnapshot(const QString& name, const World& world, const MoxenHost& host);

// Every property the model's class declares, by name. Values the host does not convert become their
// plain JSON form (optional values: null or the value); values of an unknown type become null.
QJsonObject modelToJson(const QObject& model, const MoxenHost& host);
QJsonValue valueToJson(const QVariant& value, const MoxenHost& host);

} // namespace moxen::sim
