#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <memory>

class QQuickItem;
class QQuickView;

namespace moxen::sim {

class DesktopModel;

// The desktop view in a window of its own: the simulated screen scaled to fit, and the side strip. The
// interactive program shows it; the script runner and the tests render it offscreen.
class DesktopWindow {
public:
    explicit DesktopWindow(DesktopModel& desktop);
    ~DesktopWindow();

    QQuickView& view() const { return *m_view; }
    QQuickItem* root() const;
    // The desktop at one pixel per point, with the side strip beside it.
    QSize naturalSize() const;
    // A named item of the view (objectName), for tests.
    QQuickItem* find(const QString& objectName) const;
    // The view's errors, if the QML did not load.
    QString errors() const;

    // Renders the view as it is now (sized to its natural size first when fit is set).
    QImage grab(bool fit = true);
    bool saveScreenshot(const QString& path);

    // Makes the QML types known to the engine; done by the constructor, once per process.
    static void registerTypes();

private:
    std::unique_ptr<QQuickView> m_view;
};

} // namespace moxen::sim
