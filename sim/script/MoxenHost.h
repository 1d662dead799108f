#pragma once

#include <QJsonValue>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace moxen::sim {

// What the simulated Mac's tools (the script runner, the desktop's side strip) need from whoever runs
// Moxen in the world. The simulated Mac knows nothing of Moxen's classes: the executable and the tests
// implement this with a session of the real application.
class MoxenHost {
public:
    virtual ~MoxenHost() = default;

    // Launches Moxen into the world with these arguments. False when one already runs or the world
    // refuses the process.
    virtual bool launch(const QStringList& arguments) = 0;
    // Asks the running Moxen to quit by its normal path; it terminates later, as the clock runs.
    // False when none runs.
    virtual bool quit() = 0;
    // Ends the running Moxen at once, without letting it prepare (a crash, a forced quit). False when
    // none runs.
    virtual bool kill() = 0;
    virtual bool isRunning() const = 0;
    // The central model, read generically through its properties; null while none exists.
    virtual QObject* model() const = 0;
    // The JSON form of a property value whose type only the host knows (records, lists of records);
    // nothing for values it does not recognise.
    virtual std::optional<QJsonValue> toJson(const QVariant& value) const {
        Q_UNUSED(value);
        return std::nullopt;
    }
};

} // namespace moxen::sim
