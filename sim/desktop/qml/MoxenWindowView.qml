import QtQuick
import Moxen.Desktop

// One of Moxen's windows at its frame, showing its live content. A panel is its content alone; a window
// gets a frame and a title bar over its full-size content.
Item {
    id: window
    required property string key
    required property rect frame
    required property string title
    required property bool panel
    required property int number
    required property bool closable
    required property bool titleHidden
    required property int stack
    property point origin: Qt.point(0, 0)
    property WindowContentHost contents: null
    property DesktopModel desktop: null

    objectName: "window-" + key
    x: frame.x - origin.x
    y: frame.y - origin.y
    width: frame.width
    height: frame.height
    z: stack
    // Each of Moxen's windows is a window of its own to a screen reader, called by its title.
    Accessible.role: Accessible.Window
    Accessible.name: title

    Rectangle {
        visible: !window.panel
        anchors.fill: parent
        anchors.margins: -1
        radius: 11
        color: "#ececec"
        border.color: Qt.rgba(0, 0, 0, 0.35)
    }

    // The title bar is read first and drawn over the content.
    Item {
        visible: !window.panel
        z: 1
        width: parent.width
        height: 28
        // The buttons sit where the simulated Mac takes a click for them: the close button's frame is
        // (12, 8, 12, 12) in the window.
        Row {
            x: 12
            y: 8
            spacing: 8
            Repeater {
                model: ["#ff5f57", "#febc2e", "#28c840"]
                Rectangle {
                    id: windowButton
                    required property string modelData
                    required property int index
                    // Only the close button does anything on the simulated Mac; a press on it is a click.
                    Accessible.role: Accessible.Button
                    Accessible.name: ["关闭", "最小化", "缩放"][index]
                    Accessible.ignored: index !== 0 || !window.closable
                    Accessible.onPressAction: {
                        if (window.desktop && windowButton.index === 0 && window.closable)
                            window.desktop.click(window.frame.x + 18, window.frame.y + 14);
                    }
                    width: 12
                    height: 12
                    radius: 6
                    color: index === 0 && !window.closable ? "#c8c8c8" : modelData
                    border.color: Qt.rgba(0, 0, 0, 0.15)
                }
            }
        }
        Text {
            anchors.centerIn: parent
            visible: !window.titleHidden
            text: window.title
            textFormat: Text.PlainText
            Accessible.ignored: true
            font.pixelSize: 13
            font.bold: true
            color: "#4a4a4a"
        }
    }
    WindowContentSlot {
        objectName: "windowContent"
        anchors.fill: parent
        clip: true
        host: window.contents
        window: window.number
    }
}
