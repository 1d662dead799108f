import QtQuick
import Moxen.Ui

// The notices over every page: the model's message, the setup hint, the word on a competing manager,
// and the permission card while Moxen lacks the permission. `shown` says whether any is up.
Column {
    id: notices

    required property SettingsBridge bridge
    readonly property bool shown: bridge.message !== "" || bridge.setupHint !== ""
                                  || bridge.competitorNotice !== "" || !bridge.trusted

    spacing: 20

    Banner {
        visible: notices.bridge.message !== ""
        width: parent.width
        text: notices.bridge.message
        symbol: "exclamationmark.circle"
        tint: SettingsStyle.orange
        onClosed: notices.bridge.dismissMessage()
    }
    Banner {
        visible: notices.bridge.setupHint !== ""
        width: parent.width
        text: notices.bridge.setupHint
        symbol: "info.circle"
        tint: SettingsStyle.tint
        onClosed: notices.bridge.dismissSetupHint()
    }
    Banner {
        visible: notices.bridge.competitorNotice !== ""
        width: parent.width
        text: notices.bridge.competitorNotice
        symbol: "pause.circle"
        tint: SettingsStyle.orange
        onClosed: notices.bridge.dismissCompetitorNotice()
    }
    PermissionCard {
        visible: !notices.bridge.trusted
        width: parent.width
        bridge: notices.bridge
    }
}
