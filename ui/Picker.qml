import QtQuick
import Moxen.Ui
import QtQuick.Controls.Basic

// A pop-up picker without a visible label: `label` is what it is called for assistive technology and
// scripts. It shows `chosen` (-1 for none) and reports a choice through `picked`; afterwards it shows
// `chosen` again, so what it shows is always what the model holds.
ComboBox {
    id: control

    required property string label
    required property int chosen
    signal picked(int index)

    Accessible.name: label
    // What it shows now, read after its name.
    Accessible.description: displayText
    // A screen reader's press opens the list as a click does (and closes it again), taking the focus as
    // a click does, so that the keys then move in the list and Esc closes it.
    Accessible.onPressAction: {
        if (!enabled)
            return;
        forceActiveFocus(Qt.MouseFocusReason);
        popup.visible ? popup.close() : popup.open();
    }
    currentIndex: chosen
    // A new list of choices resets what a picker shows, also one as long as the last (a count in a
    // choice's text changed); it shows `chosen` again.
    onCountChanged: currentIndex = Qt.binding(() => control.chosen)
    onModelChanged: currentIndex = Qt.binding(() => control.chosen)
    onActivated: index => {
        picked(index);
        currentIndex = Qt.binding(() => control.chosen);
    }

    implicitHeight: 24
    leftPadding: 9
    rightPadding: 24
    font.pixelSize: 13

    contentItem: Words {
        Accessible.ignored: true
        text: control.displayText
        size: control.font.pixelSize
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        opacity: control.enabled ? 1 : 0.45
    }

    indicator: Rectangle {
        x: control.width - width - 3
        y: (control.height - height) / 2
        width: 17
        height: 17
        radius: 4
        color: control.enabled ? SettingsStyle.tint : Qt.rgba(0, 0, 0, 0.2)

        Symbol {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -3
            width: 9
            height: 9
            name: "chevron.up"
            color: "white"
        }
        Symbol {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: 3
            width: 9
            height: 9
            name: "chevron.down"
            color: "white"
        }
    }

    FocusRing {
        shown: control.visualFocus
    }

    background: Rectangle {
        radius: 6
        color: control.down ? "#f0f0f0" : SettingsStyle.fill
        border.color: SettingsStyle.controlBorder
        border.width: 1
        opacity: control.enabled ? 1 : 0.6
    }

    // An option: the one under the pointer or the keys in the tint with white words, the current one
    // with a check mark, the others in the window's words. The picker makes each option from this
    // component, which reaches the picker by its id.
    // qmllint disable unqualified
    delegate: ItemDelegate {
        id: option

        required property int index

        width: ListView.view ? ListView.view.width : implicitWidth
        implicitHeight: 22
        topPadding: 0
        bottomPadding: 0
        leftPadding: 22
        rightPadding: 10
        text: control.textAt(index)
        highlighted: control.highlightedIndex === index
        hoverEnabled: true
        font.pixelSize: control.font.pixelSize
        Accessible.role: Accessible.ListItem
        Accessible.name: text
        Accessible.selectable: true
        Accessible.selected: index === control.currentIndex
        Accessible.onPressAction: clicked()

        contentItem: Words {
            Accessible.ignored: true
            text: option.text
            size: option.font.pixelSize
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            color: option.highlighted ? "white" : SettingsStyle.primary
        }
        background: Rectangle {
            radius: 4
            color: option.highlighted ? SettingsStyle.tint : "transparent"

            Words {
                Accessible.ignored: true
                x: 7
                anchors.verticalCenter: parent.verticalCenter
                visible: option.index === control.currentIndex
                text: "✓"
                size: 11
                color: option.highlighted ? "white" : SettingsStyle.primary
            }
        }
    }

    // qmllint enable unqualified

    popup: Popup {
        y: control.height + 2
        width: Math.max(control.width, contentItem.implicitWidth)
        height: Math.min(contentItem.implicitHeight + topPadding + bottomPadding,
                         control.Window.height - topMargin - bottomMargin)
        topMargin: 6
        bottomMargin: 6
        padding: 4

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.delegateModel
            currentIndex: control.highlightedIndex
            highlightMoveDuration: 0
        }

        background: Rectangle {
            radius: 7
            color: SettingsStyle.fill
            border.color: SettingsStyle.controlBorder
        }
    }
}
