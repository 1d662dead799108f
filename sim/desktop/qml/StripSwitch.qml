import QtQuick

// A labelled switch of the side strip, showing the world's value.
Item {
    id: row
    required property string label
    required property bool value
    signal toggledTo(bool on)
    width: parent ? parent.width : 0
    height: 30
    Text {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - toggle.width - 8
        text: row.label
        textFormat: Text.PlainText
        Accessible.ignored: true
        elide: Text.ElideRight
        font.pixelSize: 13
        color: "#e6e8ef"
    }
    Toggle {
        id: toggle
        objectName: row.objectName + "Toggle"
        Accessible.name: row.label
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        value: row.value
        onToggledTo: on => row.toggledTo(on)
    }
}
