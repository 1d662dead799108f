import QtQuick
import Moxen.Ui

// A notice: the symbol and the text in the notice's colour family, on that colour at 8 % opacity. The text
// wraps onto as many lines as it needs. Its close button says the user has read it.
Rectangle {
    id: banner

    required property string text
    required property string symbol
    required property color tint
    signal closed()

    // Read out when it shows and when its words change, before the page it stands over.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    // Whole points, so that whatever stands below it keeps its rounded corners on the pixel grid.
    implicitHeight: Math.ceil(Math.max(words.implicitHeight, icon.height) + 28)
    radius: 10
    color: SettingsStyle.faded(tint, 0.08)

    Symbol {
        id: icon
        x: 14
        y: 14
        width: 16
        height: 16
        name: banner.symbol
        color: banner.tint
    }
    Words {
        id: words
        x: icon.x + icon.width + 10
        y: 14
        width: closeButton.x - x - 8
        Accessible.ignored: true
        text: banner.text
        size: 12
        wrapMode: Text.Wrap
    }
    PushButton {
        id: closeButton
        look: "link"
        x: banner.width - width - 10
        y: 10
        implicitWidth: 24
        implicitHeight: 24
        Accessible.name: "关闭提示"
        onClicked: banner.closed()

        Symbol {
            anchors.centerIn: parent
            width: 10
            height: 10
            name: "xmark"
            color: SettingsStyle.secondary
        }
    }
}
