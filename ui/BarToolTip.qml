import QtQuick
import QtQuick.Controls

// A tooltip that shows its text as plain text, whatever it holds.
ToolTip {
    id: tip

    required property bool shown

    visible: shown
    delay: 0
    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: "white"
    }
    background: Rectangle {
        color: Qt.rgba(0.2, 0.2, 0.2, 0.95)
        radius: 4
    }
}
