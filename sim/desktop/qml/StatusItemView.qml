import QtQuick
import Moxen.Desktop

// One status item in the menu bar, at its frame. Nothing is drawn for an item that is off screen (left
// of the screen, under the camera housing or over the application's menu titles).
Item {
    id: item
    required property string key
    required property rect frame
    required property string shape
    required property color color
    required property string text
    required property bool onscreen
    required property bool dragged
    // The system's keyboard focus (⌃F8) is on it: drawn as a Mac highlights an open status menu.
    required property bool focused
    property point origin: Qt.point(0, 0)

    objectName: "item-" + key
    x: frame.x - origin.x
    y: frame.y - origin.y
    width: frame.width
    height: frame.height
    visible: onscreen
    opacity: dragged ? 0.3 : 1

    Rectangle {
        objectName: "focus"
        visible: item.focused
        anchors.fill: parent
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        radius: 4
        color: Qt.rgba(0, 0, 0, 0.16)
        border.color: "#2f6fe0"
        border.width: 2
    }

    GlyphItem {
        anchors.centerIn: parent
        // As large as screen capture draws it: 60% of the item's shorter side.
        width: Math.min(parent.width, parent.height) * 0.6
        height: width
        visible: item.shape !== "none" && item.shape !== "letter" && width > 2
        shape: item.shape
        tint: item.color
        text: item.text
    }

    // Letters are text the application shows (the clock's time): all of it, as plain text.
    Text {
        anchors.centerIn: parent
        width: parent.width
        visible: item.shape === "letter"
        horizontalAlignment: Text.AlignHCenter
        text: item.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: item.color
        font.pixelSize: Math.round(parent.height * 0.42)
        font.bold: item.text.length <= 2
    }
}
