import QtQuick
import Moxen.Ui

// A permission of the general page: what it is, what it is for, and a button that asks for it (also
// once it is granted, to open its page of the system settings).
Item {
    id: row

    required property string title
    required property string detail
    required property bool granted
    signal asked

    implicitHeight: Math.max(texts.implicitHeight, button.implicitHeight)

    Column {
        id: texts
        width: button.x - 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Words {
            text: row.title
        }
        Words {
            width: parent.width
            text: row.detail
            size: 11
            color: SettingsStyle.secondary
            wrapMode: Text.Wrap
        }
    }
    PushButton {
        id: button
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: row.granted ? "已授权" : "去授权…"
        // Granted is a state, drawn as one; pressing it still opens the permission's settings.
        look: row.granted ? "status" : "bordered"
        // Two rows say the same words; the name tells them apart.
        Accessible.name: row.title + " " + text
        onClicked: row.asked()
    }
}
