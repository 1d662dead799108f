import QtQuick
import Moxen.Desktop

// An open menu or popover at its window's frame. Moxen's menus show their rows laid out as the world lays
// them out (rows of 22 points, separators of 11, 5 points of padding), so a click that the surface passes
// on lands on the row drawn under it. Another application's menu, whose contents the simulated Mac does
// not model, shows its application's name.
Item {
    id: menu
    required property string key
    required property rect frame
    required property string kind
    required property var titles
    required property string ownerName
    required property bool moxen
    required property int stack
    // The row the arrow keys highlighted, or -1.
    required property int highlighted
    property point origin: Qt.point(0, 0)
    property DesktopModel desktop: null

    objectName: "menu-" + key
    x: frame.x - origin.x
    y: frame.y - origin.y
    width: frame.width
    height: frame.height
    z: stack
    // A menu to a screen reader, its rows items whose press is a click on them.
    Accessible.role: menu.kind === "menu" ? Accessible.PopupMenu : Accessible.Window
    Accessible.name: menu.ownerName

    Rectangle {
        anchors.fill: parent
        radius: menu.kind === "popover" ? 12 : 7
        color: "#f3f3f5"
        border.color: Qt.rgba(0, 0, 0, 0.22)
        border.width: 1
    }

    Column {
        visible: menu.kind === "menu" && menu.moxen
        anchors.fill: parent
        anchors.margins: 5
        Repeater {
            model: menu.moxen ? menu.titles : []
            delegate: Item {
                id: row
                required property string modelData
                required property int index
                readonly property bool separator: modelData === ""
                readonly property bool lit: hover.hovered || index === menu.highlighted
                objectName: "menuRow-" + index
                Accessible.role: row.separator ? Accessible.Separator : Accessible.MenuItem
                Accessible.name: row.modelData
                Accessible.onPressAction: {
                    if (!row.separator && menu.desktop)
                        menu.desktop.click(menu.frame.x + menu.width / 2, menu.frame.y + 5 + row.y + row.height / 2);
                }
                width: parent.width
                height: separator ? 11 : 22
                Rectangle {
                    visible: row.separator
                    anchors.centerIn: parent
                    width: parent.width - 10
                    height: 1
                    color: Qt.rgba(0, 0, 0, 0.15)
                }
                Rectangle {
                    visible: !row.separator && row.lit
                    anchors.fill: parent
                    radius: 4
                    color: "#2f6fe0"
                }
                Text {
                    Accessible.ignored: true
                    visible: !row.separator
                    anchors.verticalCenter: parent.verticalCenter
                    x: 10
                    text: row.modelData
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: row.lit ? "white" : "#1a1a1a"
                }
                HoverHandler {
                    id: hover
                    enabled: !row.separator
                }
            }
        }
    }

    Column {
        visible: !(menu.kind === "menu" && menu.moxen)
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8
        Text {
            Accessible.ignored: true
            width: parent.width
            text: menu.ownerName
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 13
            font.bold: true
            color: "#1a1a1a"
        }
        Repeater {
            model: Math.max(0, Math.floor((menu.height - 44) / 22))
            Rectangle {
                required property int index
                width: parent.width * (index % 2 ? 0.55 : 0.75)
                height: 8
                radius: 4
                color: Qt.rgba(0, 0, 0, 0.1)
            }
        }
    }
}
