import QtQuick
import Moxen.Ui

// A titled card of the general and shortcut pages: the title, then the content, 18 points apart, with
// 20 points around them on the standard background fill.
Rectangle {
    id: card

    required property string title
    default property alias content: body.data

    implicitHeight: Math.ceil(column.implicitHeight + 40)
    radius: 12
    color: SettingsStyle.fill

    Column {
        id: column
        x: 20
        y: 20
        width: card.width - 40
        spacing: 18

        Words {
            text: card.title
            heading: true
            font.weight: Font.DemiBold
        }
        Column {
            id: body
            width: parent.width
            spacing: 12
        }
    }
}
