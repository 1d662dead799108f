import QtQuick
import Moxen.Desktop

// The menu bar of the first screen: the frontmost application's menu titles on the left, the status items
// on the right, and the camera housing over both.
Item {
    id: bar
    required property DesktopModel desktop
    readonly property point origin: Qt.point(desktop.desktopX, desktop.desktopY)
    readonly property var row: desktop.menuBar

    Rectangle {
        objectName: "menuBar"
        x: (bar.row.x ?? 0) - bar.origin.x
        y: (bar.row.y ?? 0) - bar.origin.y
        width: bar.row.width ?? 0
        height: bar.row.height ?? 0
        color: Qt.rgba(0.97, 0.96, 0.98, 0.74)
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Qt.rgba(0, 0, 0, 0.12)
        }
    }

    Repeater {
        model: bar.desktop.menuTitles
        delegate: Item {
            required property var modelData
            x: modelData.x - bar.origin.x
            y: modelData.y - bar.origin.y
            width: modelData.width
            height: modelData.height

            // The system menu's mark: a small rounded badge of our own.
            Rectangle {
                visible: modelData.system
                anchors.centerIn: parent
                width: 13
                height: 13
                radius: 4
                color: "#1e1e1e"
                Rectangle {
                    anchors.centerIn: parent
                    width: 5
                    height: 5
                    radius: 2.5
                    color: Qt.rgba(0.97, 0.96, 0.98, 1)
                }
            }
            Text {
                visible: !modelData.system
                anchors.centerIn: parent
                text: modelData.title
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.bold: modelData.bold
                color: "#1a1a1a"
            }
        }
    }

    Repeater {
        model: bar.desktop.items
        delegate: StatusItemView {
            origin: bar.origin
        }
    }

    Rectangle {
        objectName: "cameraHousing"
        readonly property var housing: bar.desktop.housing
        visible: housing.width !== undefined
        x: (housing.x ?? 0) - bar.origin.x
        y: (housing.y ?? 0) - bar.origin.y - radius
        width: housing.width ?? 0
        height: (housing.height ?? 0) + radius
        radius: 9
        color: "black"
    }
}
