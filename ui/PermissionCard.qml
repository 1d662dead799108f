import QtQuick
import Moxen.Ui

// Shown while Moxen lacks the accessibility permission: what it is for, and the way to grant it.
Rectangle {
    id: card

    required property SettingsBridge bridge

    implicitHeight: Math.ceil(column.implicitHeight + 36)
    radius: 12
    color: SettingsStyle.fill

    Column {
        id: column
        x: 18
        y: 18
        width: card.width - 36
        spacing: 12

        Row {
            spacing: 7

            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                width: 17
                height: 17
                name: "hand.raised"
                color: SettingsStyle.primary
            }
            Words {
                anchors.verticalCenter: parent.verticalCenter
                text: "先连接你的菜单栏"
                heading: true
                font.weight: Font.DemiBold
            }
        }
        Words {
            width: parent.width
            text: "开启辅助功能，Moxen 才能识别、移动和点击其他应用的菜单栏图标。权限只用于这些操作。"
            size: 12
            color: SettingsStyle.secondary
            wrapMode: Text.Wrap
        }
        PushButton {
            text: "开启辅助功能…"
            look: "prominent"
            onClicked: card.bridge.askForAccessibility()
        }
    }
}
