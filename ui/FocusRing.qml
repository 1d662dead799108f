import QtQuick
import Moxen.Ui

// Where the keyboard focus is: the tint's soft ring just outside the control's shape, as a Mac draws it.
// Put it inside the control; it follows the control's size and shows while `shown`.
Rectangle {
    property bool shown: false
    property real controlRadius: 6

    anchors.fill: parent
    anchors.margins: -3
    radius: controlRadius + 3
    color: "transparent"
    border.width: 3
    border.color: SettingsStyle.faded(SettingsStyle.tint, 0.5)
    visible: shown
    Accessible.ignored: true
}
