import QtQuick
import Moxen.Ui
import QtQuick.Controls.Basic

// The settings window's whole content: the sidebar, and the page column with its header, the notices,
// the page itself and the footer. Everything it shows comes from the model through the bridge; the
// page, the search and the group filter live in the view's state for as long as the window's content.
Item {
    id: root

    required property QtObject model

    implicitWidth: 1000
    implicitHeight: 730

    SettingsBridge {
        id: bridge
        model: root.model
    }
    SettingsState {
        id: viewState
        model: root.model
    }

    Rectangle {
        anchors.fill: parent
        color: SettingsStyle.windowBackground
    }

    Sidebar {
        id: sidebar
        width: 198
        height: root.height
        viewState: viewState
        bridge: bridge
        statusText: bridge.statusText
    }
    Separator {
        id: sideLine
        x: sidebar.width
        vertical: true
        height: root.height
    }

    Item {
        id: column
        x: sideLine.x + 1
        width: root.width - x
        height: root.height

        // The page header.
        Item {
            id: header
            width: column.width
            implicitHeight: headerTexts.implicitHeight + 56

            Column {
                id: headerTexts
                x: 28
                y: 28
                width: headerButtons.x - 12 - x
                spacing: 6

                Words {
                    width: parent.width
                    text: viewState.page
                    heading: true
                    size: 24
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                Words {
                    width: parent.width
                    text: viewState.subtitle
                    size: 12
                    color: SettingsStyle.secondary
                    elide: Text.ElideRight
                }
            }
            Row {
                id: headerButtons
                x: column.width - 28 - width
                anchors.verticalCenter: headerTexts.verticalCenter
                spacing: 8
                visible: viewState.page === "菜单栏布局"

                PushButton {
                    id: refreshButton
                    Accessible.name: "刷新菜单栏图标"
                    implicitWidth: 30
                    onClicked: bridge.refresh()
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: "刷新菜单栏图标"

                    Symbol {
                        anchors.centerIn: parent
                        width: 14
                        height: 14
                        name: "arrow.clockwise"
                        color: SettingsStyle.primary
                    }
                }
                PushButton {
                    text: bridge.editing ? "完成调整" : "调整布局"
                    enabled: bridge.canManage && !bridge.busy
                    onClicked: bridge.adjustLayout()
                }
            }
        }

        // The layout page scrolls by itself: its list makes only the rows in view.
        LayoutPage {
            visible: viewState.page === "菜单栏布局"
            y: header.height
            width: column.width
            height: footerLine.y - y
            viewState: viewState
            bridge: bridge
        }

        ScrollView {
            id: scroller
            visible: viewState.page !== "菜单栏布局"
            y: header.height
            width: column.width
            height: footerLine.y - y
            contentWidth: availableWidth
            // Shown whenever there is more than fits, so that the real mouse can always drag it.
            ScrollBar.vertical.policy: pageColumn.height > height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded

            Column {
                id: pageColumn
                x: 28
                width: scroller.availableWidth - 56
                bottomPadding: 28
                spacing: 20

                Notices {
                    visible: shown
                    width: parent.width
                    bridge: bridge
                }
                GeneralPage {
                    visible: viewState.page === "通用设置"
                    width: parent.width
                    bridge: bridge
                }
                ShortcutPage {
                    visible: viewState.page === "快捷键"
                    width: parent.width
                    bridge: bridge
                }
                AboutPage {
                    visible: viewState.page === "关于"
                    width: parent.width
                    bridge: bridge
                }
            }
        }

        Separator {
            id: footerLine
            y: footer.y - 1
            width: column.width
        }

        // The footer: the accessibility state and the pause link.
        Item {
            id: footer
            y: column.height - height
            width: column.width
            implicitHeight: Math.max(footerState.implicitHeight, pauseLink.implicitHeight) + 26

            Row {
                id: footerState
                x: 28
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6

                Words {
                    anchors.verticalCenter: parent.verticalCenter
                    text: bridge.trusted ? "辅助功能已连接" : "辅助功能未授权"
                    size: 11
                    color: SettingsStyle.secondary
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 5
                    height: 5
                    radius: 2.5
                    color: bridge.trusted ? SettingsStyle.green : SettingsStyle.orange
                }
            }
            PushButton {
                id: pauseLink
                x: column.width - 28 - width
                anchors.verticalCenter: parent.verticalCenter
                look: "link"
                size: 11
                text: bridge.paused ? "继续管理" : "暂停管理"
                onClicked: bridge.togglePause()
            }
        }
    }
}
