import QtQuick
import Moxen.Ui
import QtQuick.Controls.Basic

// The settings window's sidebar: the mark with the name and tagline, one button per page, and at the
// bottom the status line and the version.
Rectangle {
    id: sidebar

    required property SettingsState viewState
    required property SettingsBridge bridge
    required property string statusText

    implicitWidth: 198
    color: SettingsStyle.material

    Column {
        x: 18
        // Clear of the window's close, minimise and zoom buttons above it.
        y: 44
        width: sidebar.width - 36
        spacing: 26

        Row {
            spacing: 10

            ReflectionMark {
                size: 38
                anchors.verticalCenter: parent.verticalCenter
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Words {
                    text: "Moxen"
                    size: 18
                    font.weight: Font.DemiBold
                }
                Words {
                    text: "让菜单栏轻一点"
                    size: 11
                    color: SettingsStyle.secondary
                }
            }
        }

        Column {
            width: parent.width
            spacing: 6

            Repeater {
                model: sidebar.viewState.pages
                // Each button learns the window's state from here: a delegate reaches no further out.
                onItemAdded: (index, item) => {
                    item.viewState = sidebar.viewState;
                    item.width = Qt.binding(() => sidebar.width - 36);
                }

                Button {
                    id: pageButton

                    required property var modelData
                    property SettingsState viewState
                    readonly property bool current: viewState !== null && viewState.page === modelData.title

                    text: modelData.title
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 11
                    bottomPadding: 11
                    font.pixelSize: 13
                    font.weight: current ? Font.DemiBold : Font.Normal
                    onClicked: viewState.choosePage(modelData.title)
                    // A screen reader hears which page is current, and its press opens the page.
                    Accessible.role: Accessible.PageTab
                    Accessible.name: text
                    Accessible.selectable: true
                    Accessible.selected: current
                    Accessible.onPressAction: clicked()
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()

                    FocusRing {
                        shown: pageButton.visualFocus
                        controlRadius: 8
                    }

                    contentItem: Row {
                        spacing: 10

                        Symbol {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 18
                            height: 16
                            name: pageButton.modelData.symbol
                            color: pageButton.current ? SettingsStyle.tint : SettingsStyle.primary
                        }
                        Words {
                            Accessible.ignored: true
                            anchors.verticalCenter: parent.verticalCenter
                            text: pageButton.text
                            font: pageButton.font
                            color: pageButton.current ? SettingsStyle.tint : SettingsStyle.primary
                        }
                    }
                    background: Rectangle {
                        radius: 8
                        color: pageButton.current ? SettingsStyle.faded(SettingsStyle.tint, 0.12)
                                                  : pageButton.hovered ? Qt.rgba(0, 0, 0, 0.04) : "transparent"
                    }
                    hoverEnabled: true
                }
            }
        }
    }

    Column {
        x: 18
        width: sidebar.width - 36
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        spacing: 26

        Row {
            width: parent.width
            spacing: 7

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 6
                height: 6
                radius: 3
                color: sidebar.bridge.canManage ? SettingsStyle.green : SettingsStyle.orange
            }
            Words {
                width: parent.width - 13
                text: sidebar.statusText
                size: 10
                color: SettingsStyle.secondary
                elide: Text.ElideRight
            }
        }
        Words {
            text: "版本 " + sidebar.bridge.version
            size: 10
            color: SettingsStyle.tertiary
        }
    }
}
