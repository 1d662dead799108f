import QtQuick
import QtQuick.Controls
import Moxen.Desktop

// The controls beside the simulated screen: what a tester does to the Mac around Moxen.
Rectangle {
    id: strip
    required property DesktopModel desktop
    color: "#23252e"

    Flickable {
        anchors.fill: parent
        anchors.margins: 16
        contentHeight: column.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: parent.width
            spacing: 18

            Text {
                text: "模拟 Mac 控制台"
                Accessible.role: Accessible.Heading
                Accessible.name: text
                font.pixelSize: 17
                font.bold: true
                color: "white"
            }

            StripSection {
                title: "Moxen"
                Text {
                    objectName: "statusLine"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    width: parent.width
                    text: strip.desktop.statusLine
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 15
                    color: "#ffd27a"
                }
                Row {
                    spacing: 6
                    Button {
                        objectName: "moxenButton"
                        visible: strip.desktop.hasHost
                        text: strip.desktop.moxenRunning ? "退出 Moxen" : "启动 Moxen"
                        onClicked: strip.desktop.moxenRunning ? strip.desktop.quitMoxen() : strip.desktop.launchMoxen()
                    }
                    // A crash or a forced quit: Moxen gets no chance to put anything back.
                    Button {
                        objectName: "killButton"
                        visible: strip.desktop.hasHost && strip.desktop.moxenRunning
                        text: "强制退出"
                        onClicked: strip.desktop.killMoxen()
                    }
                }
            }

            // The session as a script that replays it: what the user does from here on, and the world
            // as it stood.
            StripSection {
                title: "录制"
                visible: strip.desktop.canRecord
                Text {
                    objectName: "recordingLine"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    visible: text.length > 0
                    width: parent.width
                    text: strip.desktop.recordingLine
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: strip.desktop.recording ? "#ff8f8f" : "#c9ccd6"
                }
                Row {
                    spacing: 6
                    Button {
                        objectName: "recordButton"
                        text: strip.desktop.recording ? "停止并保存…" : "开始录制"
                        onClicked: strip.desktop.recording ? strip.desktop.stopRecording()
                                                           : strip.desktop.startRecording()
                    }
                    Button {
                        objectName: "markButton"
                        enabled: strip.desktop.recording
                        text: "记下此刻"
                        onClicked: strip.desktop.markMoment()
                    }
                }
            }

            StripSection {
                title: "权限"
                StripSwitch {
                    objectName: "accessibilitySwitch"
                    label: "辅助功能"
                    value: strip.desktop.accessibility
                    onToggledTo: on => strip.desktop.setPermission("accessibility", on)
                }
                StripSwitch {
                    objectName: "screenRecordingSwitch"
                    label: "屏幕录制"
                    value: strip.desktop.screenRecording
                    onToggledTo: on => strip.desktop.setPermission("screenRecording", on)
                }
            }

            StripSection {
                title: "其他菜单栏管理器"
                visible: strip.desktop.hasCompetitor
                StripSwitch {
                    objectName: "competitorSwitch"
                    label: strip.desktop.competitorName
                    value: strip.desktop.competitorRunning
                    onToggledTo: on => strip.desktop.setCompetitorRunning(on)
                }
            }

            StripSection {
                title: "系统"
                Row {
                    spacing: 8
                    Button {
                        objectName: "wakeButton"
                        text: "模拟唤醒"
                        onClicked: strip.desktop.simulateWake()
                    }
                    Button {
                        objectName: "screenButton"
                        text: strip.desktop.externalScreen ? "拔下外接显示器" : "接上外接显示器"
                        onClicked: strip.desktop.toggleExternalScreen()
                    }
                }
            }

            StripSection {
                title: "应用程序"
                Repeater {
                    model: strip.desktop.applications
                    delegate: Item {
                        required property var modelData
                        width: column.width
                        height: 30
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - action.width - 8
                            text: modelData.name
                            textFormat: Text.PlainText
                            Accessible.ignored: true
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            color: modelData.running ? "#e6e8ef" : "#7d8296"
                        }
                        Button {
                            id: action
                            objectName: "appButton-" + modelData.bundleID
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            enabled: modelData.running || modelData.canLaunch
                            text: modelData.running ? "退出" : "启动"
                            // The row's name is beside it; a screen reader hears which one it quits.
                            Accessible.name: text + " " + modelData.name
                            onClicked: modelData.running ? strip.desktop.quitApplication(modelData.bundleID)
                                                         : strip.desktop.launchApplication(modelData.bundleID)
                        }
                    }
                }
            }
        }
    }
}
