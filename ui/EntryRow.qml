import QtQuick
import Moxen.Ui

// One item of the layout page's list: its application's icon, its name and bundle id, and its group
// picker (or, for the system's own items, that they stay where they are). Hidden while the filters
// leave it out.
Item {
    id: row

    property SettingsBridge bridge
    required property string entryId
    required property string name
    required property string bundleID
    required property int groupIndex
    required property bool locked
    required property var appIcon
    required property bool shown
    required property bool dividerBelow
    required property var groupTitles

    visible: shown
    implicitHeight: shown ? Math.max(icon.visible ? 28 : 0, texts.implicitHeight, 24) + 22 : 0

    Picture {
        id: icon
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 28
        height: 28
        image: row.appIcon
        visible: hasImage
    }
    Column {
        id: texts
        x: icon.visible ? icon.x + icon.width + 12 : 16
        width: trailing.x - 8 - x
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3

        Words {
            width: parent.width
            text: row.name
            font.weight: Font.Medium
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Words {
            width: parent.width
            text: row.bundleID
            size: 10
            color: SettingsStyle.secondary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    Item {
        id: trailing
        x: row.width - 16 - width
        width: row.locked ? lockedLabel.implicitWidth : 142
        height: row.height

        Row {
            id: lockedLabel
            visible: row.locked
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                name: "lock"
                color: SettingsStyle.tertiary
            }
            Words {
                anchors.verticalCenter: parent.verticalCenter
                text: "系统保留"
                size: 11
                color: SettingsStyle.tertiary
            }
        }
        Picker {
            visible: !row.locked
            anchors.verticalCenter: parent.verticalCenter
            width: 142
            label: row.name + " 的分组"
            model: row.groupTitles
            chosen: row.groupIndex
            enabled: row.bridge !== null && row.bridge.canManage && !row.bridge.busy
            onPicked: index => row.bridge.setGroup(row.entryId, index)
        }
    }
    Separator {
        visible: row.dividerBelow
        x: 56
        width: row.width - 56
        anchors.bottom: parent.bottom
    }
}
