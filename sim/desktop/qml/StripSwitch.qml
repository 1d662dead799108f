import QtQuick
import QtQuick.Controls

// A labelled switch of the side strip that always shows the world's value: a toggle asks the world, and
// the switch follows what the world then says.
Item {
    id: row
    required property string label
    required property bool value
    signal toggledTo(bool on)
    property alias control: toggle
    width: parent ? parent.width : 0
    height: 30
    Text {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - toggle.width - 8
        text: row.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: 13
        color: "#e6e8ef"
    }
    Switch {
        id: toggle
        objectName: row.objectName + "Control"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        checked: row.value
        onToggled: {
            row.toggledTo(checked)
            checked = Qt.binding(() => row.value)
        }
    }
}
