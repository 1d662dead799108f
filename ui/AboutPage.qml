import QtQuick
import Moxen.Ui

// The about page: who Moxen is, what it keeps, and the way out.
Rectangle {
    id: page

    required property SettingsBridge bridge

    implicitHeight: column.implicitHeight + 64
    radius: 14
    color: SettingsStyle.fill

    Column {
        id: column
        x: 32
        y: 32
        width: page.width - 64
        spacing: 18

        Picture {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 110
            height: 110
            image: page.bridge.applicationIcon
            visible: hasImage
        }
        Words {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Moxen"
            heading: true
            size: 26
            font.weight: Font.DemiBold
        }
        Words {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "轻轻一折，收好你的菜单栏。"
            color: SettingsStyle.secondary
        }
        Words {
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.bridge.versionLine
            size: 11
            color: SettingsStyle.tertiary
        }
        Item {
            width: parent.width
            height: 25

            Separator {
                width: parent.width
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Words {
            width: parent.width
            text: "设置只保存在这台 Mac 上。退出 Moxen 后，收起的图标会重新显示。\n独立展开栏使用系统屏幕捕获与辅助功能接口。"
            size: 12
            color: SettingsStyle.secondary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            lineHeightMode: Text.FixedHeight
            lineHeight: metrics.height + 5

            FontMetrics {
                id: metrics
                font.pixelSize: 12
            }
        }
        Item {
            width: parent.width
            height: quitButton.implicitHeight + 12

            PushButton {
                id: quitButton
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                text: "退出 Moxen"
                onClicked: page.bridge.quit()
            }
        }
    }
}
