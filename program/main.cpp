// The moxen program: Moxen in a simulated Mac, shown as an interactive desktop on real time, or run
// headless from a script on a virtual clock.
#include "app/Competitors.h"
#include "core/FileErrorText.h"
#include "core/Version.h"
#include "platform/VirtualScheduler.h"
#include "program/host/SessionHost.h"
#include "program/links/LinkChannel.h"
#include "program/report/DesktopReport.h"
#include "sim/MoxenProcess.h"
#include "sim/World.h"
#include "sim/WorldFile.h"
#include "sim/desktop/DesktopModel.h"
#include "sim/desktop/DesktopWindow.h"
#include "sim/desktop/PacedClock.h"
#include "sim/script/ScriptProgram.h"
#include "sim/script/SessionRecorder.h"

#include <QCommandLineParser>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QQuickView>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <cstdio>

using namespace moxen;

namespace {

const QString tourPath = QStringLiteral(":/moxen/script/tour.json");

const char* helpText = R"(用法：
  moxen [--world 文件] [--settings] [--snapshot-file 文件] [--record 文件]
                                              打开交互式模拟 Mac 桌面（实时）
  moxen --script 文件 [--screenshot 文件夹]     无界面运行脚本（虚拟时钟）
  moxen --tour [--screenshot 文件夹]            无界面运行内置导览脚本
  moxen --url 链接                              把 moxen:// 链接交给正在运行的桌面

Moxen 是 macOS 菜单栏管理器；这里它运行在我们自己的模拟 Mac 里。

选项：
  --world 文件         交互模式使用的世界文件（默认：内置的默认世界）
  --settings           启动时打开 Moxen 的设置窗口
  --snapshot-file 文件 交互模式：画面每次变化后把快照写入文件（与脚本的快照相同，另有
                       desktop：坐标到屏幕像素的换算），供用真实输入驱动桌面的工具读取
  --record 文件        交互模式：从启动起录制，把这次会话写成可无界面回放的脚本（按侧栏的
                       “停止并保存…”时写入）；不带它也可以在侧栏里“开始录制”
  --script 文件        运行脚本，每个快照在标准输出打印一行 JSON
  --tour               运行内置导览：启动 Moxen、授予辅助功能权限、隐藏项目
  --screenshot 文件夹  与 --script 或 --tour 同用：每个快照另存一张桌面 PNG
  --url 链接           把链接（如 moxen://expand）交给本用户正在运行的交互式桌面，送达时退出码为 0，
                       没有桌面或桌面里 Moxen 没有运行时为 1
  -h, --help           显示本帮助
  -v, --version        显示版本

交互模式中，键盘的 Ctrl 键充当 Mac 的 ⌘（按住 Ctrl 拖动菜单栏项目即可移动它），
Meta/Super 键充当 control，Alt 键充当 option。
脚本格式见 docs/script-format.md，世界文件格式见 docs/world-format.md，链接见 docs/links.md。
)";

void printLine(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The other menu-bar manager that the side strip starts and quits: the world's own if it has one.
sim::ApplicationSpec competitorOf(const QList<sim::ApplicationSpec>& applications) {
    for (const auto& app : applications)
        if (app.bundleIdentifier && isCompetitor(*app.bundleIdentifier))
            return app;
    sim::ApplicationSpec spec;
    spec.bundleIdentifier = competitorBundleIdentifiers().value(3);
    spec.name = QStringLiteral("Tuckbar");
    spec.icon = sim::Glyph{sim::Glyph::Shape::triangle, QColor(90, 90, 200), {}};
    sim::StatusItemSpec item;
    item.length = 26;
    item.description = QStringLiteral("Tuckbar");
    item.glyph = sim::Glyph{sim::Glyph::Shape::triangle, QColor(60, 60, 160), {}};
    spec.items.append(item);
    return spec;
}

int runHeadless(const QString& scriptPath, const QString& screenshotFolder) {
    QFile file(scriptPath);
    if (!file.open(QIODevice::ReadOnly)) {
        printLine(
            stderr,
            QStringLiteral("moxen：无法读取脚本 %1：%2").arg(scriptPath, fileErrorText(file, scriptPath)));
        return 2;
    }
    sim::ScriptRun run;
    run.script = file.readAll();
    run.folder = scriptPath.startsWith(QLatin1Char(':')) ? QString() : QFileInfo(scriptPath).absolutePath();
    run.screenshotFolder = screenshotFolder;
    run.makeHost = [](sim::World& world) { return std::make_unique<SessionHost>(world); };
    run.competitor = competitorOf({});
    run.snapshot = [](const QJsonObject& snapshot) {
        printLine(stdout, QString::fromUtf8(QJsonDocument(snapshot).toJson(QJsonDocument::Compact)));
    };
    QString error;
    switch (sim::runScript(run, &error)) {
    case sim::ScriptOutcome::completed:
        return 0;
    case sim::ScriptOutcome::stepFailed:
        printLine(stderr, QStringLiteral("moxen：%1").arg(error));
        return 1;
    case sim::ScriptOutcome::unreadable:
        printLine(stderr, QStringLiteral("moxen：%1").arg(error));
        return 2;
    }
    return 1;
}

// The world file as the desktop loads it, for a recording to carry inline: its home folder left out,
// since a replay starts from the home's files as the recording read them, in a folder of its own.
QJsonObject worldFileContent(const QString& worldPath) {
    QFile file(worldPath.isEmpty() ? sim::WorldFile::defaultWorldPath() : worldPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonObject world = QJsonDocument::fromJson(file.readAll()).object();
    world.remove(QStringLiteral("homeFolder"));
    return world;
}

int runInteractive(QGuiApplication& application, const QString& worldPath, bool settings,
                   const QString& snapshotPath, const QString& recordPath) {
    QString error;
    const auto description = sim::loadWorldDescription(
        worldPath.isEmpty() ? QJsonValue() : QJsonValue(worldPath), QString(), &error);
    if (!description) {
        printLine(stderr, QStringLiteral("moxen：%1").arg(error));
        return 2;
    }
    // The virtual clock of headless runs, moved on by real time: a recording replays exactly.
    platform::VirtualScheduler scheduler;
    sim::World world(scheduler);
    if (const auto refused = sim::WorldFile::apply(*description, world)) {
        printLine(stderr, QStringLiteral("moxen：世界无法建立：%1").arg(refused->description));
        return 2;
    }
    SessionHost host(world);
    sim::DesktopModel desktop(world, &host);
    sim::PacedClock clock(scheduler);
    desktop.setClock(&clock);
    // Kept from the start, so a recording begun later still replays to the moment it began.
    sim::SessionRecorder recorder(desktop, world, scheduler, host, desktop.contents(),
                                  worldFileContent(worldPath));
    if (!recordPath.isEmpty())
        recorder.begin(recordPath);
    desktop.setCatalogue(description->applications);
    desktop.setCompetitor(competitorOf(description->applications));
    sim::DesktopWindow window(desktop);
    if (!window.root()) {
        printLine(stderr, QStringLiteral("moxen：桌面视图无法加载：%1").arg(window.errors()));
        return 1;
    }

    // At most nine tenths of the screen; the desktop scales to whatever size the window gets.
    QSize size = window.naturalSize();
    if (const QScreen* screen = application.primaryScreen()) {
        const QSize room = screen->availableSize() * 0.9;
        size.scale(size.boundedTo(room), Qt::KeepAspectRatio);
    }
    window.view().resize(size);
    window.view().show();

    if (!desktop.launchMoxenWith(settings ? QStringList{QStringLiteral("--settings")} : QStringList())) {
        printLine(stderr, QStringLiteral("moxen：模拟 Mac 无法启动 Moxen"));
        return 1;
    }
    desktop.rebuild();

    // Links from `moxen --url`, handed to Moxen as a launcher's would be; without the socket the desktop
    // still runs.
    LinkServer links([&desktop](const QString& link) { return desktop.openLink(link); });
    if (QString why; !links.listen(linkSocketName(), &why))
        printLine(stderr, QStringLiteral("moxen：无法接收 moxen --url 的链接：%1").arg(why));

    std::unique_ptr<DesktopReport> report;
    if (!snapshotPath.isEmpty()) {
        report = std::make_unique<DesktopReport>(snapshotPath, world, host, desktop, window);
        if (QString why; !report->write(&why)) {
            printLine(stderr, QStringLiteral("moxen：无法写入快照文件 %1：%2").arg(snapshotPath, why));
            return 2;
        }
    }
    return application.exec();
}

int sendLink(const QString& link) {
    LinkClient client;
    QEventLoop loop;
    int exitCode = 1;
    bool done = false;
    QObject::connect(&client, &LinkClient::finished, &loop, [&](int code, const QString& message) {
        done = true;
        exitCode = code;
        if (!message.isEmpty())
            printLine(stderr, message);
        loop.quit();
    });
    // A desktop that took the connection answers at once; one that hangs must not hang the shell too.
    QTimer::singleShot(10000, &loop, [&] {
        printLine(stderr, QStringLiteral("moxen：桌面 10 秒内没有回答，链接可能未送达。"));
        loop.quit();
    });
    client.send(linkSocketName(), link);
    // Without a desktop the answer comes at once, before the loop would run.
    if (!done)
        loop.exec();
    return exitCode;
}

} // namespace

int main(int argc, char** argv) {
    // Headless runs and help need no display: without one, draw offscreen.
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--script" || arg == "--tour" || arg == "-h" || arg == "--help" || arg == "-v" ||
            arg == "--version" || arg.startsWith("--script=") || arg == "--url" || arg.startsWith("--url="))
            headless = true;
    }
    const bool platformChosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (!platformChosen && (headless || !hasDisplay()))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // The desktop and Moxen's windows are flat 2D: Qt Quick's software renderer draws them as the headless
    // runs and the pictures in docs/ do, and spares the interactive desktop a GL stack (on a machine
    // without a GPU, a software GL with its shader compiler, about 100 MB resident). QT_QUICK_BACKEND
    // still chooses otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("moxen"));
    QGuiApplication::setApplicationVersion(QString::fromLatin1(applicationVersion));

    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    const QCommandLineOption world(QStringLiteral("world"), QString(), QStringLiteral("file"));
    const QCommandLineOption settings(QStringLiteral("settings"), QString());
    const QCommandLineOption script(QStringLiteral("script"), QString(), QStringLiteral("file"));
    const QCommandLineOption tour(QStringLiteral("tour"), QString());
    const QCommandLineOption screenshot(QStringLiteral("screenshot"), QString(), QStringLiteral("folder"));
    const QCommandLineOption snapshotFile(QStringLiteral("snapshot-file"), QString(), QStringLiteral("file"));
    const QCommandLineOption url(QStringLiteral("url"), QString(), QStringLiteral("link"));
    const QCommandLineOption record(QStringLiteral("record"), QString(), QStringLiteral("file"));
    parser.addOptions({help, version, world, settings, script, tour, screenshot, snapshotFile, url, record});
    if (!parser.parse(application.arguments())) {
        const QStringList unknown = parser.unknownOptionNames();
        printLine(stderr, QStringLiteral("moxen：%1\n用 moxen --help 查看用法。")
                              .arg(unknown.isEmpty()
                                       ? QStringLiteral("参数有误（%1）").arg(parser.errorText())
                                       : QStringLiteral("未知选项 %1").arg(unknown.join(QLatin1Char(' ')))));
        return 2;
    }
    if (!parser.positionalArguments().isEmpty()) {
        printLine(stderr, QStringLiteral("moxen：多余的参数 %1\n用 moxen --help 查看用法。")
                              .arg(parser.positionalArguments().join(QLatin1Char(' '))));
        return 2;
    }
    if (parser.isSet(help)) {
        printLine(stdout, QString::fromUtf8(helpText).trimmed());
        return 0;
    }
    if (parser.isSet(version)) {
        printLine(stdout, QStringLiteral("moxen %1").arg(QString::fromLatin1(applicationVersion)));
        return 0;
    }
    if (parser.isSet(url)) {
        if (parser.isSet(world) || parser.isSet(settings) || parser.isSet(snapshotFile) ||
            parser.isSet(script) || parser.isSet(tour) || parser.isSet(screenshot) || parser.isSet(record)) {
            printLine(stderr, QStringLiteral("moxen：--url 只把链接交给正在运行的桌面，不与其他选项同用"));
            return 2;
        }
        return sendLink(parser.value(url));
    }
    if (parser.isSet(script) && parser.isSet(tour)) {
        printLine(stderr, QStringLiteral("moxen：--script 与 --tour 只能选一个"));
        return 2;
    }
    if (parser.isSet(script) || parser.isSet(tour)) {
        if (parser.isSet(world) || parser.isSet(settings) || parser.isSet(snapshotFile) ||
            parser.isSet(record)) {
            printLine(stderr, QStringLiteral("moxen：脚本自己指定世界和 Moxen 的参数，自己打印快照；--world、"
                                             "--settings、--snapshot-file 与 --record 只用于交互模式"));
            return 2;
        }
        return runHeadless(parser.isSet(tour) ? tourPath : parser.value(script), parser.value(screenshot));
    }
    if (parser.isSet(screenshot)) {
        printLine(stderr, QStringLiteral("moxen：--screenshot 只能与 --script 或 --tour 同用"));
        return 2;
    }
    if (!platformChosen && !hasDisplay()) {
        printLine(stderr,
                  QStringLiteral("moxen：没有图形显示（DISPLAY 和 WAYLAND_DISPLAY 都没有设置），无法打开"
                                 "交互式桌面。\n可以无界面运行内置导览：moxen --tour --screenshot 文件夹"));
        return 2;
    }
    return runInteractive(application, parser.value(world), parser.isSet(settings),
                          parser.value(snapshotFile), parser.value(record));
}
