#include "sim/script/SessionRecorder.h"

#include "core/FileErrorText.h"
#include "platform/Scheduler.h"
#include "sim/World.h"
#include "sim/desktop/DesktopModel.h"
#include "sim/desktop/WindowContentHost.h"
#include "sim/script/ItemNames.h"
#include "sim/script/MoxenHost.h"
#include "sim/script/Snapshot.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <algorithm>
#include <chrono>

namespace moxen::sim {

namespace {

QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Moxen's files in the home: its preference file's folder and its caches.
QList<Script::HomeFile> readHome(const World& world) {
    QList<Script::HomeFile> files;
    const QDir home(world.homeFolder());
    for (const auto directory :
         {platform::SearchPathDirectory::applicationSupport, platform::SearchPathDirectory::caches}) {
        const auto base = world.userDirectory(directory);
        if (!base)
            continue;
        QDirIterator it(QDir(*base).filePath(QStringLiteral("Moxen")), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = home.relativeFilePath(path);
            QFile file(path);
            if (relative.startsWith(QLatin1String("..")) || !file.open(QIODevice::ReadOnly))
                continue;
            files.append(Script::HomeFile{relative, file.readAll()});
        }
    }
    std::sort(files.begin(), files.end(),
              [](const Script::HomeFile& a, const Script::HomeFile& b) { return a.path < b.path; });
    return files;
}

// Why a file cannot be written there, in the program's language.
QString whyNotWritable(const QSaveFile& file, const QString& path) {
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("这是一个文件夹，不是文件");
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists())
        return QStringLiteral("文件夹 %1 不存在").arg(folder.filePath());
    if (!folder.isWritable() || (info.exists() && !info.isWritable()))
        return QStringLiteral("没有写入权限");
    return fileErrorText(file, path);
}

bool samePoint(const QJsonObject& a, const QJsonObject& b) {
    return a.value(QStringLiteral("x")) == b.value(QStringLiteral("x")) &&
           a.value(QStringLiteral("y")) == b.value(QStringLiteral("y")) &&
           a.value(QStringLiteral("button")) == b.value(QStringLiteral("button")) &&
           a.value(QStringLiteral("modifiers")) == b.value(QStringLiteral("modifiers"));
}

} // namespace

SessionRecorder::SessionRecorder(DesktopModel& desktop, World& world, platform::Scheduler& clock,
                                 MoxenHost& host, WindowContentHost* contents, const QJsonObject& worldFile)
    : m_desktop(desktop)
    , m_world(world)
    , m_clock(clock)
    , m_host(host)
    , m_contents(contents)
    , m_worldFile(worldFile)
    , m_home(readHome(world)) {
    // A replay starts its clock at zero, as the desktop's did: the first advance leads to the first action.
    connect(&desktop, &DesktopModel::acting, this, &SessionRecorder::acting);
    connect(&desktop, &DesktopModel::acted, this, &SessionRecorder::acted);
    connect(&desktop, &DesktopModel::recordingStartRequested, this, [this] { begin(); });
    connect(&desktop, &DesktopModel::recordingStopRequested, this, [this] { stopAndSave(); });
    connect(&desktop, &DesktopModel::momentMarked, this, &SessionRecorder::markMoment);
    m_desktop.setRecordingState(true, false, QString());
}

SessionRecorder::~SessionRecorder() = default;

qint64 SessionRecorder::nowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.now()).count();
}

void SessionRecorder::show(const QString& line) {
    m_line = line;
    m_desktop.setRecordingState(true, m_recording, line);
}

bool SessionRecorder::begin(const QString& path) {
    if (m_recording) {
        show(QStringLiteral("已在录制中：先“停止并保存…”，再开始新的录制"));
        return false;
    }
    m_recording = true;
    m_path = path.isEmpty()
                 ? QDir::home().filePath(
                       QStringLiteral("moxen-录制-%1.json")
                           .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))))
                 : QFileInfo(path).absoluteFilePath();
    // Begun after the session has run, the steps so far lead the replay to this moment.
    if (!m_steps.isEmpty()) {
        flushPending();
        snapshotStep(QStringLiteral("录制开始"));
    }
    QSaveFile probe(m_path);
    if (!probe.open(QIODevice::WriteOnly)) {
        show(QStringLiteral("录制文件无法写入：%1：%2（录制照常进行，停止时再试）")
                 .arg(m_path, whyNotWritable(probe, m_path)));
        return true;
    }
    probe.cancelWriting();
    show(QStringLiteral("正在录制，停止时写入 %1").arg(m_path));
    return true;
}

bool SessionRecorder::stopAndSave() {
    if (!m_recording) {
        show(QStringLiteral("没有正在进行的录制"));
        return false;
    }
    flushPending();
    snapshotStep(QStringLiteral("结束"));
    QSaveFile file(m_path);
    const QByteArray bytes = script();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        show(QStringLiteral("无法保存录制 %1：%2（录制仍在继续，可再按“停止并保存…”）")
                 .arg(m_path, whyNotWritable(file, m_path)));
        return false;
    }
    m_recording = false;
    show(QStringLiteral("录制已保存：%1（%2 步）").arg(m_path).arg(m_steps.size()));
    return true;
}

void SessionRecorder::markMoment() {
    if (!m_recording) {
        show(QStringLiteral("没有正在进行的录制"));
        return;
    }
    flushPending();
    snapshotStep(QStringLiteral("此刻-%1").arg(++m_marks));
    show(QStringLiteral("已记下此刻（第 %1 处），正在录制，停止时写入 %2").arg(m_marks).arg(m_path));
}

void SessionRecorder::snapshotStep(const QString& name) {
    const QJsonObject snapshot = makeSnapshot(name, m_world, m_host);
    append(QJsonObject{{QStringLiteral("do"), QStringLiteral("snapshot")},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("expect"), replayState(snapshot)}},
           nowMs());
}

void SessionRecorder::acting(const QJsonObject& step) {
    const QString verb = step.value(QStringLiteral("do")).toString();
    QJsonObject named = step;
    if (verb == QLatin1String("mouseDown")) {
        nameTarget(named, true);
    } else if (verb == QLatin1String("mouseMove") && m_world.pressedMouseButtons() == 0) {
        nameTarget(named, false);
        if (named.contains(QStringLiteral("item")))
            named.insert(QStringLiteral("do"), QStringLiteral("hover"));
    }
    m_named = named;
}

void SessionRecorder::acted(const QJsonObject& step) {
    const QJsonObject named = m_named.value_or(step);
    m_named.reset();
    const QString verb = named.value(QStringLiteral("do")).toString();
    const qint64 at = nowMs();
    if (verb == QLatin1String("mouseDown")) {
        flushPending();
        m_pending = Pending{named, at};
        return;
    }
    // A press and its release at the same place: a click, held as long as it was.
    if (verb == QLatin1String("mouseUp") && m_pending && samePoint(m_pending->step, named)) {
        QJsonObject click = m_pending->step;
        const bool element =
            click.contains(QStringLiteral("name")) && !click.contains(QStringLiteral("button"));
        if (!element) {
            click.remove(QStringLiteral("name"));
            click.remove(QStringLiteral("window"));
        }
        click.insert(QStringLiteral("do"), element ? QStringLiteral("clickUI") : QStringLiteral("click"));
        click.insert(QStringLiteral("heldMs"), at - m_pending->at);
        const qint64 pressedAt = m_pending->at;
        m_pending.reset();
        append(click, pressedAt);
        // The step itself moves the replay's clock on to the release.
        m_lastAt = at;
        return;
    }
    flushPending();
    append(named, at);
}

void SessionRecorder::flushPending() {
    if (!m_pending)
        return;
    const Pending pending = *m_pending;
    m_pending.reset();
    append(pending.step, pending.at);
}

void SessionRecorder::append(QJsonObject step, qint64 at) {
    if (at > m_lastAt)
        m_steps.append(compact(
            {{QStringLiteral("do"), QStringLiteral("advance")}, {QStringLiteral("ms"), at - m_lastAt}}));
    m_lastAt = std::max(m_lastAt, at);
    // "do" first, as people write steps.
    const QJsonValue verb = step.take(QStringLiteral("do"));
    QByteArray line("{\"do\":");
    line += QJsonDocument(QJsonArray{verb}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    if (!step.isEmpty()) {
        line += ',';
        line += compact(step).mid(1);
    } else {
        line += '}';
    }
    m_steps.append(line);
}

void SessionRecorder::nameTarget(QJsonObject& step, bool elements) const {
    const QPointF at(step.value(QStringLiteral("x")).toDouble(), step.value(QStringLiteral("y")).toDouble());
    WindowNumber under = 0;
    for (const auto& window : m_world.windows())
        if (window.onscreen && window.frame.toQRectF().contains(at)) {
            under = window.number;
            break;
        }
    if (under == 0)
        return;
    if (const auto item = m_world.itemWithWindow(under)) {
        for (const auto& named : namedMenuBarItems(m_world))
            if (named.item.id == *item && named.item.frame.toQRectF().contains(at)) {
                step.insert(QStringLiteral("item"), named.id);
                return;
            }
        return;
    }
    if (!elements || !m_contents)
        return;
    const auto windows = m_contents->visibleWindows();
    for (const auto& window : windows) {
        if (window.number != under)
            continue;
        // The smallest named element under the pointer...
        const UiElement* best = nullptr;
        for (const auto& element : window.elements)
            if (!element.name.isEmpty() && element.frame.contains(at) &&
                (!best ||
                 element.frame.width() * element.frame.height() < best->frame.width() * best->frame.height()))
                best = &element;
        if (!best)
            return;
        // ...when the runner, looking for it by name in a window of that title, finds this one.
        for (const auto& other : windows) {
            if (other.title != window.title)
                continue;
            for (const auto& element : other.elements)
                if (element.name == best->name) {
                    if (other.number == window.number && element.frame == best->frame) {
                        step.insert(QStringLiteral("name"), best->name);
                        step.insert(QStringLiteral("window"), window.title);
                    }
                    return;
                }
        }
        return;
    }
}

QByteArray SessionRecorder::script() const {
    QJsonArray home;
    for (const auto& file : m_home)
        home.append(QJsonObject{{QStringLiteral("path"), file.path},
                                {QStringLiteral("base64"), QString::fromLatin1(file.content.toBase64())}});
    QByteArray out = "{\n  \"world\": " + compact(m_worldFile) +
                     ",\n  \"home\": " + QJsonDocument(home).toJson(QJsonDocument::Compact) +
                     ",\n  \"steps\": [\n";
    for (qsizetype i = 0; i < m_steps.size(); ++i)
        out += "    " + m_steps[i] + (i + 1 < m_steps.size() ? ",\n" : "\n");
    out += "  ]\n}\n";
    return out;
}

} // namespace moxen::sim
