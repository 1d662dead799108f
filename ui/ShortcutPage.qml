import QtQuick
import Moxen.Ui

// The shortcut page: the global shortcut on or off, and a new combination recorded from the next key.
Column {
    id: page

    required property SettingsBridge bridge

    spacing: 20

    Card {
        width: page.width
        title: "展开 / 收起菜单栏"

        Toggle {
            width: parent.width
            text: "启用全局快捷键"
            isOn: page.bridge.shortcutEnabled
            onFlipped: value => page.bridge.shortcutEnabled = value
        }
        Separator {
            width: parent.width
        }
        Item {
            width: parent.width
            implicitHeight: Math.max(hint.implicitHeight, recordButton.implicitHeight)

            Column {
                id: hint
                width: recordButton.x - 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 5

                Words {
                    text: "切换展开栏"
                }
                Words {
                    width: parent.width
                    text: page.bridge.shortcutRecording ? "按下新组合键，Esc 取消"
                                                        : "点击右侧录制，至少包含 ⌘、⌥ 或 ⌃"
                    size: 11
                    color: SettingsStyle.secondary
                    wrapMode: Text.Wrap
                }
            }
            PushButton {
                id: recordButton
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(100, implicitWidth)
                size: 14
                font.weight: Font.Medium
                font.family: "monospace"
                text: page.bridge.shortcutRecording ? "正在录制…" : page.bridge.shortcutLabel
                enabled: page.bridge.shortcutEnabled
                // Named for what it does; while it records, the keys go to the recorder, not to it.
                Accessible.name: page.bridge.shortcutRecording ? "正在录制快捷键，按下新组合键，Esc 取消"
                                                               : "录制快捷键，当前 " + page.bridge.shortcutLabel
                onClicked: page.bridge.recordShortcut()
            }
        }
        Words {
            visible: page.bridge.shortcutError !== ""
            width: parent.width
            text: page.bridge.shortcutError
            size: 12
            color: SettingsStyle.orange
            wrapMode: Text.Wrap
        }
        Separator {
            width: parent.width
        }
        Item {
            width: parent.width
            implicitHeight: escRow.implicitHeight

            Words {
                id: escRow
                text: "在配置窗口或展开栏中收起"
            }
            Words {
                anchors.right: parent.right
                anchors.verticalCenter: escRow.verticalCenter
                text: "Esc"
                color: SettingsStyle.secondary
            }
        }
    }
}
