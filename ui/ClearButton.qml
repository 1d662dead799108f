import QtQuick
import Moxen.Ui
import QtQuick.Controls.Basic

// The small round button that empties a search field.
AbstractButton {
    id: control

    implicitWidth: 16
    implicitHeight: 16
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: "清除搜索"
    Accessible.onPressAction: clicked()
    Keys.onReturnPressed: clicked()

    contentItem: Item {}
    background: Rectangle {
        radius: width / 2
        color: SettingsStyle.faded(SettingsStyle.primary, control.down ? 0.55 : control.hovered ? 0.45 : 0.3)

        Symbol {
            anchors.centerIn: parent
            width: 8
            height: 8
            name: "xmark"
            color: "white"
        }
    }

    FocusRing {
        shown: control.visualFocus
        controlRadius: control.width / 2
    }
}
