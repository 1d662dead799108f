import QtQuick

// A titled group of the side strip.
Column {
    id: section
    required property string title
    default property alias content: body.data
    width: parent ? parent.width : 0
    spacing: 6
    Text {
        text: section.title
        Accessible.role: Accessible.Heading
        Accessible.name: text
        font.pixelSize: 12
        font.bold: true
        color: "#9aa0b4"
    }
    Column {
        id: body
        width: section.width
        spacing: 4
    }
}
