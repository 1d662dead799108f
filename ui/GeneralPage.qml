import QtQuick
import Moxen.Ui

// The general page: everyday options, then the two system permissions.
Column {
    id: page

    required property SettingsBridge bridge

    spacing: 20

    Card {
        width: page.width
        title: "日常使用"

        Toggle {
            width: parent.width
            text: "登录时启动 Moxen"
            isOn: page.bridge.loginEnabled
            onFlipped: value => page.bridge.setLogin(value)
        }
        Separator {
            width: parent.width
        }
        Toggle {
            width: parent.width
            text: "鼠标停留在 ∨ 上时展开"
            isOn: page.bridge.hoverToOpen
            onFlipped: value => page.bridge.hoverToOpen = value
        }
        Separator {
            width: parent.width
        }
        Toggle {
            width: parent.width
            text: "闲置后自动收起"
            isOn: page.bridge.autoHide
            onFlipped: value => page.bridge.autoHide = value
        }
        Item {
            visible: page.bridge.autoHide
            width: parent.width
            implicitHeight: delayPicker.implicitHeight

            // The picker's own label, which the picker already carries for assistive technology.
            Words {
                anchors.verticalCenter: parent.verticalCenter
                text: "等待时间"
                color: SettingsStyle.secondary
                Accessible.ignored: true
            }
            Picker {
                id: delayPicker
                anchors.right: parent.right
                width: 100
                label: "等待时间"
                model: page.bridge.delayChoices
                chosen: page.bridge.delayChoice
                onPicked: index => page.bridge.delayChoice = index
            }
        }
        Separator {
            width: parent.width
        }
        Toggle {
            width: parent.width
            text: "左侧空间不足时允许在右侧打开"
            isOn: page.bridge.allowRightSideFallback
            onFlipped: value => page.bridge.allowRightSideFallback = value
        }
        Separator {
            width: parent.width
        }
        Toggle {
            width: parent.width
            text: "在展开栏中显示被遮住的图标"
            isOn: page.bridge.showCoveredItems
            onFlipped: value => page.bridge.showCoveredItems = value
        }
        Separator {
            width: parent.width
        }
        Item {
            width: parent.width
            implicitHeight: newItemPicker.implicitHeight

            Words {
                anchors.verticalCenter: parent.verticalCenter
                text: "新图标出现在"
                Accessible.ignored: true
            }
            Picker {
                id: newItemPicker
                anchors.right: parent.right
                width: 120
                label: "新图标出现在"
                model: page.bridge.groupTitles
                chosen: page.bridge.newItemChoice
                onPicked: index => page.bridge.newItemChoice = index
            }
        }
    }

    Card {
        width: page.width
        title: "系统权限"

        PermissionRow {
            width: parent.width
            title: "辅助功能"
            detail: "识别、整理和点击菜单栏图标"
            granted: page.bridge.trusted
            onAsked: page.bridge.askForAccessibility()
        }
        Separator {
            width: parent.width
        }
        PermissionRow {
            width: parent.width
            title: "屏幕录制"
            detail: "仅截取菜单栏图标，用于独立展开栏"
            granted: page.bridge.screenAccess
            onAsked: page.bridge.askForScreenRecording()
        }
        Words {
            width: parent.width
            text: "没有屏幕录制权限时显示应用图标。Moxen 不录制视频，不上传图像。"
            size: 11
            color: SettingsStyle.secondary
            wrapMode: Text.Wrap
        }
    }
}
