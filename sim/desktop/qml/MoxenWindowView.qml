import QtQuick

// One of Moxen's windows at its frame, hosting its real content. A panel is its content alone; a window
// gets a frame and a title bar over its full-size content.
Item {
    id: window
    required property string key
    required property rect frame
    required property string title
    required property bool panel
    required property url source
    required property var contentModel
    required property int stack
    property point origin: Qt.point(0, 0)

    objectName: "window-" + key
    x: frame.x - origin.x
    y: frame.y - origin.y
    width: frame.width
    height: frame.height
    z: stack

    Rectangle {
        visible: !window.panel
        anchors.fill: parent
        anchors.margins: -1
        radius: 11
        color: "#ececec"
        border.color: Qt.rgba(0, 0, 0, 0.35)
    }

    Loader {
        id: content
        objectName: "windowContent"
        anchors.fill: parent
        clip: true
        function reload() {
            if (window.source.toString() === "")
                content.source = ""
            else
                content.setSource(window.source, { "model": window.contentModel })
        }
        Component.onCompleted: reload()
    }
    onSourceChanged: content.reload()
    onContentModelChanged: content.reload()

    Item {
        visible: !window.panel
        width: parent.width
        height: 28
        Row {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Repeater {
                model: ["#ff5f57", "#febc2e", "#28c840"]
                Rectangle {
                    required property string modelData
                    width: 12
                    height: 12
                    radius: 6
                    color: modelData
                    border.color: Qt.rgba(0, 0, 0, 0.15)
                }
            }
        }
        // The settings window hides its title over its own content.
        Text {
            anchors.centerIn: parent
            visible: window.source.toString() === ""
            text: window.title
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.bold: true
            color: "#4a4a4a"
        }
    }
}
