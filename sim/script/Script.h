#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace moxen::sim {

// One step of a script: its verb ("do") and its other members, with its index in the list.
struct ScriptStep {
    int index = 0;
    QString verb;
    QJsonObject arguments;
};

// A script: the world to load and the steps to run on it. The world is a path (relative to the script's
// folder) or an inline world object; absent means the default world.
struct Script {
    // A file of the home folder as it stood when a recording began, path relative to the home.
    struct HomeFile {
        QString path;
        QByteArray content;
    };

    QJsonValue world; // undefined when absent
    QString folder;   // where relative paths are resolved
    QList<HomeFile> home;
    QList<ScriptStep> steps;

    // Nothing, with the reason, when the text is not a script: not JSON, not an object, "steps" missing or
    // not a list, a step that is not an object or has no "do", a "home" that is not a list of files with a
    // plain relative path inside the home folder. Verbs are checked when a step runs.
    static std::optional<Script> parse(const QByteArray& json, const QString& folder, QString* error);
};

} // namespace moxen::sim
