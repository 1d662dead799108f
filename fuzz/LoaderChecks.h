#pragma once

#include "platform/VirtualScheduler.h"
#include "sim/World.h"
#include "sim/WorldFile.h"
#include "sim/script/Script.h"
#include "sim/script/ScriptWorld.h"

#include <QByteArray>
#include <QDir>
#include <QString>

// What must hold for any input to the world-file and script loaders, shared by the fuzzers and the test
// that replays their kept inputs. Each check returns an empty string when every property holds, else
// which one failed.
namespace moxen::fuzz {

// A refusal is one line that says something.
inline QString oneLineProblem(const QString& message) {
    if (message.trimmed().isEmpty())
        return QStringLiteral("a refusal without a message");
    for (const QChar c : message) {
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            return QStringLiteral("a refusal over more than one line: ") + message;
    }
    return {};
}

// A description that was read is built into a fresh world on its own virtual clock: refused in one line or
// built with every application it names.
inline QString checkBuild(sim::WorldDescription description) {
    // Folders on the machine running the check are not the fuzzer's to make.
    description.homeFolder.reset();
    platform::VirtualScheduler clock;
    sim::World world(clock);
    if (const auto refused = sim::WorldFile::apply(description, world))
        return oneLineProblem(refused->description);
    clock.runUntilIdle();
    if (world.applications().size() != description.applications.size())
        return QStringLiteral("the world runs %1 applications where the file names %2")
            .arg(world.applications().size())
            .arg(description.applications.size());
    return {};
}

// The world-file loader: refused in one line naming the file, or read and built.
inline QString checkWorldFile(const QByteArray& bytes) {
    const auto read = sim::WorldFile::parse(bytes, QStringLiteral("w.json"));
    if (!read) {
        const QString& message = read.error().description;
        if (!message.startsWith(QStringLiteral("w.json：")))
            return QStringLiteral("a refusal that does not name the file: ") + message;
        return oneLineProblem(message);
    }
    return checkBuild(read.value());
}

// The script loader: the script and the world it carries are refused in one line, or read and built. A
// world named by a path is looked up in a folder that does not exist, so the check reads no file.
inline QString checkScript(const QByteArray& bytes) {
    const QString folder = QStringLiteral("/nonexistent/moxen-fuzz");
    QString error;
    const auto script = sim::Script::parse(bytes, folder, &error);
    if (!script)
        return oneLineProblem(error);
    if (script->world.isUndefined() || script->world.isNull())
        return {}; // the embedded default world, kept in the suite's own tests
    if (script->world.isString()) {
        const QString path = script->world.toString();
        if (!QDir::isRelativePath(path) || path.contains(QStringLiteral("..")))
            return {}; // outside the missing folder: a real file could be there
    }
    const auto description = sim::loadWorldDescription(script->world, script->folder, &error);
    if (!description)
        return oneLineProblem(error);
    return checkBuild(*description);
}

} // namespace moxen::fuzz
