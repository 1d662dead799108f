import QtQuick
import Moxen.Ui

// One item of the layout page's list: its application's icon, its name and bundle id, and its group
// picker (or, for the system's own items, that they stay where they are), on its piece of the list's
// rounded card. It spans the list's width and keeps `inset` clear on either side.
Item {
    id: row

    property SettingsBridge bridge
    property real inset: 0
    required property int index
    required property string entryId
    required property string name
    required property string bundleID
    required property int groupIndex
    required property bool locked
    required property var appIcon
    required property bool dividerBelow
    required property var groupTitles

    implicitHeight: Math.max(icon.visible ? 28 : 0, texts.implicitHeight, 24) + 22

    // The card's piece: the first and the last row round its corners.
    Item {
        x: row.inset
        width: row.width - 2 * row.inset
        height: row.height
        clip: card.radius > 0

        Rectangle {
            id: card
            readonly property bool first: row.index === 0
            readonly property bool last: !row.dividerBelow
            y: first ? 0 : -radius
            width: parent.width
            height: parent.height + (first ? 0 : radius) + (last ? 0 : radius)
            radius: first || last ? 12 : 0
            color: SettingsStyle.fill
        }
    }
    Item {
        id: body
        x: row.inset
        width: row.width - 2 * row.inset
        height: row.height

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
                id: nameWords
                width: parent.width
                text: row.name
                font.weight: Font.Medium
                elide: Text.ElideRight
                maximumLineCount: 1

                HoverHandler {
                    id: nameHover
                }
                NameToolTip {
                    target: nameWords
                    hovered: nameHover.hovered
                }
            }
            Words {
                id: bundleWords
                width: parent.width
                text: row.bundleID
                size: 10
                color: SettingsStyle.secondary
                elide: Text.ElideRight
                maximumLineCount: 1

                HoverHandler {
                    id: bundleHover
                }
                NameToolTip {
                    target: bundleWords
                    hovered: bundleHover.hovered
                }
            }
        }
        Item {
            id: trailing
            x: body.width - 16 - width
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
            width: body.width - 56
            anchors.bottom: parent.bottom
        }
    }
}
