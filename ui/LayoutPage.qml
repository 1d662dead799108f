import QtQuick
import Moxen.Ui
import QtQuick.Controls.Basic

// The menu-bar layout page: the notices, a preview of the bar and the filters as the list's header, then
// every item that passes the filters with its group, and a word on moving items by hand. The list makes
// only the rows in view, so a keystroke that shows or hides hundreds of items stays within a frame.
ListView {
    id: page

    required property SettingsState viewState
    required property SettingsBridge bridge
    // The page's margin on either side, as on the other pages.
    readonly property real margin: 28

    clip: true
    pixelAligned: true
    cacheBuffer: 200
    // Rows that leave are kept for the rows that come: a keystroke that swaps the rows in view then
    // makes none.
    reuseItems: true
    // No row is current: a current row would take the focus from the search field.
    currentIndex: -1
    keyNavigationEnabled: false
    model: viewState.rows
    // Shown whenever there is more than fits, so that the real mouse can always drag it.
    ScrollBar.vertical: ScrollBar {
        policy: page.contentHeight > page.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
    }

    // The header, the rows and the footer read the page's inputs from here. Qt 6.4 makes no header in a
    // file with bound components, so they reach out by the page's id instead.
    // qmllint disable unqualified
    header: Item {
        // The height last seen, and where the view stood then, to follow a change.
        property real seen: 0
        property real seenContentY: 0

        width: page.width
        implicitHeight: top.implicitHeight
        // The header grows upwards over the rows when a notice comes, and shrinks from above when one
        // goes; the view keeps its distance from the top instead, as a page that scrolls whole does, so a
        // notice shows where the user looks. Measured from where the view stood before the change: the
        // list may already have pulled a view left above its new top back into bounds.
        onHeightChanged: {
            if (seen > 0)
                page.contentY = seenContentY - (height - seen);
            seen = height;
            seenContentY = page.contentY;
        }

        Connections {
            target: page
            function onContentYChanged() {
                if (page.headerItem && page.headerItem.height === page.headerItem.seen)
                    page.headerItem.seenContentY = page.contentY;
            }
        }

        Column {
            id: top
            x: page.margin
            width: parent.width - 2 * page.margin
            bottomPadding: 20
            spacing: 20

            Notices {
                visible: shown
                width: parent.width
                bridge: page.bridge
            }

            // The preview card.
            Rectangle {
                width: parent.width
                implicitHeight: preview.implicitHeight + 36
                radius: 12
                color: SettingsStyle.fill

                Column {
                    id: preview
                    x: 18
                    y: 18
                    width: parent.width - 36
                    spacing: 14

                    Item {
                        width: parent.width
                        implicitHeight: Math.max(previewTitle.implicitHeight, previewNote.implicitHeight)

                        Words {
                            id: previewTitle
                            anchors.verticalCenter: parent.verticalCenter
                            text: "下方展开栏"
                            heading: true
                            font.weight: Font.DemiBold
                        }
                        Words {
                            id: previewNote
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: "黑色横条 · 原生图标尺寸"
                            size: 11
                            color: SettingsStyle.secondary
                        }
                    }

                    // A small menu bar: the menu titles as two bars, then the items that stay, then the chevron.
                    Rectangle {
                        width: parent.width
                        implicitHeight: 24 + 24
                        radius: 10
                        color: SettingsStyle.faded(SettingsStyle.primary, 0.035 / 0.85)

                        Row {
                            x: 15
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 12

                            Symbol {
                                anchors.verticalCenter: parent.verticalCenter
                                pointSize: 13
                                width: 15
                                height: 15
                                name: "apple.logo"
                                color: SettingsStyle.primary
                            }
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 44
                                height: 5
                                radius: 2.5
                                color: SettingsStyle.faded(SettingsStyle.secondary, 0.15)
                            }
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 28
                                height: 5
                                radius: 2.5
                                color: SettingsStyle.faded(SettingsStyle.secondary, 0.10)
                            }
                        }
                        Row {
                            anchors.right: parent.right
                            anchors.rightMargin: 15
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 12

                            Repeater {
                                model: page.bridge.previewImages

                                Picture {
                                    required property var modelData
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 18
                                    height: 18
                                    image: modelData
                                }
                            }
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 24
                                height: 24
                                radius: 6
                                color: SettingsStyle.faded(SettingsStyle.primary, 0.07 / 0.85)

                                Symbol {
                                    anchors.centerIn: parent
                                    width: 13
                                    height: 13
                                    name: "chevron.down"
                                    color: SettingsStyle.primary
                                }
                            }
                        }
                    }

                    Item {
                        width: parent.width
                        implicitHeight: tryButton.implicitHeight

                        Words {
                            anchors.verticalCenter: parent.verticalCenter
                            text: page.bridge.hiddenCount + " 个图标已收起"
                            size: 11
                            color: SettingsStyle.secondary
                        }
                        PushButton {
                            id: tryButton
                            anchors.right: parent.right
                            text: "试试展开"
                            enabled: page.bridge.canManage && !page.bridge.busy
                            onClicked: page.bridge.tryExpanding()
                        }
                    }

                    // The visible items the camera housing hides, counted and named (names as they are).
                    Column {
                        visible: page.bridge.coveredCount > 0
                        width: parent.width
                        spacing: 4

                        Words {
                            width: parent.width
                            text: page.bridge.coveredText
                            size: 11
                            color: SettingsStyle.primary
                            wrapMode: Text.Wrap
                        }
                        Words {
                            width: parent.width
                            text: page.bridge.showCoveredItems
                                  ? "它们显示在展开栏中已收起的图标之后，点击即可临时使用。"
                                  : "Mac 不在摄像头区域左侧显示菜单栏图标。可在通用设置中打开「在展开栏中显示被遮住的图标」，或把它们收进展开栏。"
                            size: 11
                            color: SettingsStyle.secondary
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }

            // The filter row: the group picker on the left, the search field on the right.
            Item {
                width: parent.width
                implicitHeight: Math.max(groupPicker.implicitHeight, searchBox.implicitHeight)

                Picker {
                    id: groupPicker
                    anchors.verticalCenter: parent.verticalCenter
                    width: 170
                    label: "分组"
                    model: page.viewState.groupFilterChoices
                    chosen: page.viewState.groupFilter
                    onPicked: index => page.viewState.groupFilter = index
                }
                Rectangle {
                    id: searchBox
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 190
                    implicitHeight: searchField.implicitHeight + 14
                    radius: 7
                    color: SettingsStyle.fill
                    border.color: searchField.activeFocus ? SettingsStyle.faded(SettingsStyle.tint, 0.6)
                                                          : SettingsStyle.controlBorder

                    Symbol {
                        id: glass
                        x: 7
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        height: 14
                        name: "magnifyingglass"
                        color: SettingsStyle.secondary
                    }
                    TextField {
                        id: searchField
                        x: glass.x + glass.width + 5
                        width: (clearSearch.visible ? clearSearch.x - 4 : parent.width - 7) - x
                        anchors.verticalCenter: parent.verticalCenter
                        padding: 0
                        font.pixelSize: 13
                        color: SettingsStyle.primary
                        placeholderText: "搜索应用"
                        placeholderTextColor: SettingsStyle.tertiary
                        selectByMouse: true
                        Accessible.name: "搜索应用"
                        background: null
                        text: page.viewState.search
                        onTextEdited: page.viewState.search = text
                    }
                    ClearButton {
                        id: clearSearch
                        x: parent.width - width - 6
                        anchors.verticalCenter: parent.verticalCenter
                        visible: searchField.text !== ""
                        onClicked: {
                            page.viewState.search = "";
                            searchField.forceActiveFocus();
                        }
                    }
                }
            }

        }
    }

    delegate: EntryRow {
        width: page.width
        inset: page.margin
        bridge: page.bridge
        // A row put aside for reuse is only culled; hidden, it is out of reach too.
        ListView.onPooled: visible = false
        ListView.onReused: visible = true
    }

    footer: Item {
        width: page.width
        implicitHeight: bottom.implicitHeight

        Column {
            id: bottom
            x: page.margin
            width: parent.width - 2 * page.margin
            topPadding: page.count > 0 ? 20 : 0
            bottomPadding: 28
            spacing: 20

            // Why the list is empty.
            Column {
                width: parent.width
                visible: page.count === 0
                topPadding: 32
                bottomPadding: 32
                spacing: 10

                Symbol {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 34
                    height: 34
                    name: page.viewState.search === "" ? "menubar.rectangle" : "magnifyingglass"
                    color: SettingsStyle.tertiary
                }
                Words {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: page.bridge.trusted ? "没有匹配的菜单栏图标" : "授权后，这里会显示真实菜单栏图标"
                    size: 12
                    color: SettingsStyle.secondary
                }
            }
            Words {
                width: parent.width
                text: "调整时也可以按住 ⌘ 拖动菜单栏图标：··· 左侧始终隐藏，··· 与 / 之间收进展开栏，/ 右侧始终显示。展开栏内部可直接拖动排序。"
                size: 11
                color: SettingsStyle.secondary
                wrapMode: Text.Wrap
            }
        }
    }
    // qmllint enable unqualified
}
