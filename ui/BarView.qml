pragma ComponentBehavior: Bound

import QtQuick
import Moxen.Ui

// The expansion bar: the hidden items' pictures in panel order, then the covered items' set apart by a
// separator, a separator and the menu button, on a black capsule that fills the panel. BarSlots decides what is shown and every size; this file draws.
Item {
    id: bar

    required property QtObject model

    BarSlots {
        id: layout
        model: bar.model
    }

    // The visible items a camera housing hides, when the user asked for them: after the hidden ones.
    BarSlots {
        id: coveredLayout
        model: bar.model
        covered: true
    }

    HoverHandler {
        onHoveredChanged: layout.touch(hovered)
    }

    Rectangle {
        id: capsule
        objectName: "capsule"
        width: bar.width
        height: layout.barHeight
        anchors.verticalCenter: bar.verticalCenter
        radius: height / 2
        color: "black"

        Row {
            id: row
            readonly property real available: Math.max(0, capsule.width - layout.fixedWidth)
            readonly property bool empty: layout.count === 0 && coveredLayout.count === 0
            // The row fills the capsule; only the short empty-state row sits in its middle.
            x: !empty ? layout.outerSpace : Math.max(layout.outerSpace, (capsule.width - width) / 2)
            height: capsule.height

            Text {
                id: emptyText
                visible: row.empty
                width: Math.min(row.available, implicitWidth)
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: layout.emptyTextSpace
                rightPadding: layout.emptyTextSpace
                text: "还没有收起的图标"
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Qt.rgba(1, 1, 1, 0.55)
                elide: Text.ElideRight
                clip: true
            }

            Flickable {
                id: scroller
                objectName: "pictures"
                visible: !row.empty
                width: row.available
                height: row.height
                contentWidth: layout.contentWidth + coveredLayout.contentWidth
                contentHeight: height
                clip: true
                // Scrolls only when the screen capped the bar's width.
                interactive: contentWidth > width
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds

                Row {
                    height: scroller.height

                    Repeater {
                        model: layout
                        delegate: PictureButton {
                            barSlots: layout
                        }
                    }

                    Item {
                        visible: coveredLayout.leadingSpace > 0
                        width: coveredLayout.leadingSpace
                        height: scroller.height

                        Rectangle {
                            objectName: "coveredSeparator"
                            anchors.centerIn: parent
                            width: layout.separatorWidth
                            height: layout.separatorHeight
                            color: Qt.rgba(1, 1, 1, 0.22)
                        }
                    }

                    Repeater {
                        model: coveredLayout
                        delegate: PictureButton {
                            barSlots: coveredLayout
                        }
                    }
                }
            }

            Item {
                width: layout.separatorSpace * 2 + layout.separatorWidth
                height: row.height

                Rectangle {
                    objectName: "separator"
                    anchors.centerIn: parent
                    width: layout.separatorWidth
                    height: layout.separatorHeight
                    color: Qt.rgba(1, 1, 1, 0.22)
                }
            }

            Item {
                id: menuButton
                objectName: "menuButton"
                width: layout.menuButtonWidth
                height: row.height
                Accessible.role: Accessible.Button
                Accessible.name: "Moxen 设置"
                Accessible.onPressAction: layout.showMenu()

                Symbol {
                    id: menuSymbol
                    anchors.centerIn: menuButton
                    width: menuSymbol.implicitWidth
                    height: menuSymbol.implicitHeight
                    name: "slider.horizontal.3"
                    color: "white"
                    pointSize: 15
                }

                HoverHandler {
                    id: menuHover
                }

                TapHandler {
                    onTapped: layout.showMenu()
                }

                BarToolTip {
                    shown: menuHover.hovered
                    text: "Moxen 设置"
                }
            }
        }
    }
}
