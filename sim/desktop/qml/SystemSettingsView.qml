import QtQuick
import QtQuick.Controls
import Moxen.Desktop

// The simulated System Settings, open at a privacy pane (or the login items), where the user grants
// Moxen what it asked for.
Item {
    id: pane
    required property DesktopModel desktop
    readonly property rect frame: desktop.settingsPaneFrame
    readonly property string which: desktop.settingsPane

    objectName: "systemSettings"
    visible: which !== ""
    x: frame.x - desktop.desktopX
    y: frame.y - desktop.desktopY
    width: frame.width
    height: frame.height

    readonly property string heading: which === "accessibility" ? "辅助功能"
                                    : which === "screenRecording" ? "录屏与系统录音"
                                    : "登录项"
    readonly property string explanation: which === "accessibility" ? "允许下列应用控制你的电脑。"
                                        : which === "screenRecording" ? "允许下列应用录制屏幕内容。"
                                        : "登录时打开下列应用。"

    Rectangle {
        anchors.fill: parent
        radius: 11
        color: "#f4f4f6"
        border.color: Qt.rgba(0, 0, 0, 0.35)
    }

    Rectangle {
        id: sidebar
        width: 170
        height: parent.height
        radius: 11
        color: "#e4e3e8"
        Rectangle {
            anchors.right: parent.right
            width: 11
            height: parent.height
            color: parent.color
        }
        Column {
            y: 44
            x: 10
            spacing: 4
            Repeater {
                model: ["通用", "隐私与安全性", "桌面与程序坞", "显示器"]
                Rectangle {
                    required property string modelData
                    width: 150
                    height: 26
                    radius: 6
                    color: modelData === (pane.which === "loginItems" ? "通用" : "隐私与安全性") ? "#2f6fe0" : "transparent"
                    Text {
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.modelData
                        font.pixelSize: 13
                        color: parent.color === "#2f6fe0" ? "white" : "#1a1a1a"
                    }
                }
            }
        }
    }

    Row {
        x: 12
        y: 12
        spacing: 8
        Repeater {
            model: ["#ff5f57", "#febc2e", "#28c840"]
            Rectangle {
                required property string modelData
                width: 12
                height: 12
                radius: 6
                color: modelData
            }
        }
    }

    Column {
        x: sidebar.width + 24
        y: 40
        width: pane.width - sidebar.width - 48
        spacing: 12
        Text {
            text: pane.heading
            font.pixelSize: 20
            font.bold: true
            color: "#1a1a1a"
        }
        Text {
            text: pane.explanation
            font.pixelSize: 13
            color: "#555"
        }
        Rectangle {
            width: parent.width
            height: 48
            radius: 8
            color: "white"
            border.color: Qt.rgba(0, 0, 0, 0.08)
            Rectangle {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 26
                height: 26
                radius: 6
                color: "#1e1e1e"
                GlyphItem {
                    anchors.centerIn: parent
                    width: 14
                    height: 14
                    shape: "symbol"
                    text: "chevron.down"
                    tint: "white"
                }
            }
            Text {
                x: 48
                anchors.verticalCenter: parent.verticalCenter
                text: "Moxen"
                font.pixelSize: 14
                color: "#1a1a1a"
            }
            Toggle {
                objectName: "paneToggle"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                value: pane.desktop.settingsPaneGranted
                onToggledTo: on => pane.desktop.setSettingsPaneGranted(on)
            }
        }
    }

    Button {
        objectName: "paneDone"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        text: "完成"
        onClicked: pane.desktop.closeSettingsPane()
    }
}
