import QtQuick
import Moxen.Desktop

// The simulated Mac desktop, scaled to fit, with the side strip beside it.
Item {
    id: root
    required property DesktopModel desktop
    readonly property real stripWidth: 300
    readonly property point origin: Qt.point(desktop.desktopX, desktop.desktopY)

    implicitWidth: Math.ceil(desktop.desktopWidth) + stripWidth
    implicitHeight: Math.max(Math.ceil(desktop.desktopHeight), 640)

    Item {
        id: stage
        width: parent.width - root.stripWidth
        height: parent.height
        clip: true
        readonly property real fit: Math.min(width / Math.max(1, root.desktop.desktopWidth),
                                             height / Math.max(1, root.desktop.desktopHeight))

        DesktopSurface {
            id: surface
            objectName: "surface"
            desktop: root.desktop
            width: root.desktop.desktopWidth
            height: root.desktop.desktopHeight
            transformOrigin: Item.TopLeft
            scale: stage.fit
            x: Math.round((stage.width - width * scale) / 2)
            y: Math.round((stage.height - height * scale) / 2)
            clip: true

            Repeater {
                model: root.desktop.screens
                delegate: Wallpaper {
                    required property var modelData
                    x: modelData.x - root.origin.x
                    y: modelData.y - root.origin.y
                    width: modelData.width
                    height: modelData.height
                    primary: modelData.primary
                }
            }

            Item {
                id: windowLayer
                anchors.fill: parent
                z: 10
                Repeater {
                    model: root.desktop.windows
                    delegate: MoxenWindowView {
                        origin: root.origin
                        contents: root.desktop.contents
                        desktop: root.desktop
                    }
                }
                SystemSettingsView {
                    desktop: root.desktop
                    z: 100000
                }
            }

            MenuBarView {
                anchors.fill: parent
                z: 20
                desktop: root.desktop
            }

            Item {
                anchors.fill: parent
                z: 30
                Repeater {
                    model: root.desktop.menus
                    delegate: OpenMenuView {
                        origin: root.origin
                        desktop: root.desktop
                    }
                }
            }

            // The item under a ⌘-drag follows the pointer.
            Item {
                readonly property var drag: root.desktop.drag
                visible: drag.frame !== undefined
                z: 40
                x: visible ? drag.frame.x - root.origin.x : 0
                y: visible ? drag.frame.y - root.origin.y : 0
                width: visible ? drag.frame.width : 0
                height: visible ? drag.frame.height : 0
                Rectangle {
                    anchors.fill: parent
                    radius: 4
                    color: Qt.rgba(1, 1, 1, 0.5)
                }
                GlyphItem {
                    anchors.centerIn: parent
                    width: Math.min(parent.width, parent.height) * 0.6
                    height: width
                    shape: parent.visible ? parent.drag.shape : "none"
                    tint: parent.visible ? parent.drag.color : "transparent"
                    text: parent.visible ? parent.drag.text : ""
                }
            }
        }
    }

    SideStrip {
        objectName: "sideStrip"
        x: parent.width - root.stripWidth
        width: root.stripWidth
        height: parent.height
        desktop: root.desktop
    }
}
