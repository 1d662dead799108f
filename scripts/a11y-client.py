#!/usr/bin/python3
"""The accessibility client of scripts/a11y-check.sh: reads the interactive desktop over AT-SPI as a
screen reader would, operates it through accessible actions and real X keys, and checks what it finds.
Every wait is bounded; the first fault ends the run with a message saying what was expected."""

import argparse
import json
import os
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

ARGS = None
PREFERENCES = None
EVENTS = []


class Fault(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Fault(message)


# --- reading the tree ------------------------------------------------------------------------------

def role(acc):
    return acc.getRoleName()


def states(acc):
    return acc.getState()


def has(acc, state):
    return states(acc).contains(state)


def children(acc):
    try:
        return [acc.getChildAtIndex(i) for i in range(acc.childCount)]
    except Exception:  # the object went while it was read
        return []


def walk(acc, showing_only=True):
    """The object's descendants in reading order (depth first), those not showing left out."""
    for child in children(acc):
        if child is None:
            continue
        if showing_only and not has(child, pyatspi.STATE_SHOWING):
            continue
        yield child
        yield from walk(child, showing_only)


def text_of(acc):
    try:
        t = acc.queryText()
        return t.getText(0, t.characterCount)
    except NotImplementedError:
        return ""


def said(acc):
    """What a screen reader takes as the object's words: its name, else its text."""
    return acc.name or text_of(acc)


def describe(acc, depth=0):
    flags = []
    for state, word in ((pyatspi.STATE_CHECKED, "checked"), (pyatspi.STATE_SELECTED, "selected"),
                        (pyatspi.STATE_FOCUSED, "focused"), (pyatspi.STATE_EXPANDED, "expanded")):
        if has(acc, state):
            flags.append(word)
    if not has(acc, pyatspi.STATE_ENABLED) and role(acc) in ("push button", "check box", "combo box", "toggle button"):
        flags.append("disabled")
    line = "  " * depth + f"[{role(acc)}] {said(acc)!r}"
    if acc.description:
        line += f" = {acc.description!r}"
    if flags:
        line += " (" + ", ".join(flags) + ")"
    return line


def listing(acc, depth=0):
    lines = []
    for child in children(acc):
        if child is None or not has(child, pyatspi.STATE_SHOWING):
            continue
        lines.append(describe(child, depth))
        lines.extend(listing(child, depth + 1))
    return lines


# --- waiting ---------------------------------------------------------------------------------------

def pump():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(description, probe):
    """Polls probe (events pumped in between) until it returns something true; fails after the timeout."""
    deadline = time.monotonic() + ARGS.timeout
    last_error = None
    while True:
        pump()
        try:
            value = probe()
            if value:
                return value
        except Fault:
            raise
        except Exception as error:  # the tree changed under the probe; try again
            last_error = error
        if time.monotonic() > deadline:
            raise Fault(f"timed out after {ARGS.timeout}s waiting for {description}"
                        + (f" (last error: {last_error})" if last_error else ""))
        try:
            os.kill(ARGS.pid, 0)
        except OSError:
            raise Fault("moxen ended")
        time.sleep(0.05)


def preferences():
    try:
        with open(PREFERENCES, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def preference_is(key, value):
    return lambda: (preferences() or {}).get(key, object()) == value


# --- finding things --------------------------------------------------------------------------------

def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        if app is not None and app.get_process_id() == ARGS.pid:
            return app
    return None


def find(scope, role_names, name=None, pattern=None, showing_only=True):
    for acc in walk(scope, showing_only):
        if role(acc) not in role_names:
            continue
        words = said(acc)
        if name is not None and words != name:
            continue
        if pattern is not None and not re.search(pattern, words):
            continue
        return acc
    return None


def must_find(scope, role_names, name=None, pattern=None, what=None):
    return wait_for(what or f"{'/'.join(role_names)} {name or pattern!r}",
                    lambda: find(scope, role_names, name, pattern))


BUTTON = ("push button",)
TOGGLE = ("check box", "toggle button")
PICKER = ("combo box",)
TEXT = ("label", "static", "text")
HEADING = ("heading",)
WINDOWS = ("window", "frame", "dialog")
ALERT = ("alert", "notification")


def act(acc, names=("press", "toggle", "click", "activate", "showMenu")):
    """Does the object's accessible action (its first of names that it has), as a screen reader would."""
    action = acc.queryAction()
    offered = [action.getName(i) for i in range(action.nActions)]
    lowered = [name.lower() for name in offered]
    for wanted in names:
        if wanted.lower() in lowered:
            expect(action.doAction(lowered.index(wanted.lower())), f"{describe(acc)}: its action {wanted} failed")
            return wanted
    raise Fault(f"{describe(acc)} offers none of {names}; it offers {offered}")


def keys(*combo):
    """Real key presses on the X server, into the desktop's window."""
    subprocess.run(["xdotool", "key", "--clearmodifiers", *combo], check=True)


def focus_desktop_window():
    found = subprocess.run(["xdotool", "search", "--name", "模拟 Mac 桌面"], capture_output=True, text=True)
    ids = found.stdout.split()
    expect(ids, "xdotool finds no window of the desktop")
    subprocess.run(["xdotool", "windowfocus", "--sync", ids[0]], check=True)


def shoot(name):
    """The screen as it stands, as an X window dump in the output folder (xwud -in shows it)."""
    with open(os.path.join(ARGS.out, f"screen-{name}.xwd"), "wb") as f:
        subprocess.run(["xwd", "-root", "-silent"], stdout=f, check=True)


def point_at(acc):
    """Moves the real pointer to the middle of the object, as a user's hand would."""
    box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", "--sync", str(box.x + box.width // 2), str(box.y + box.height // 2)],
                   check=True)


def picker_open_and_closed_by_escape(app, window, name, hover):
    """Opens a picker through its action, points at one option and takes the screen, then Esc closes it."""
    picker = must_find(window, PICKER, name)
    act(picker, ("press",))
    options = ("list item", "menu item")
    option = must_find(app, options, hover, what=f"the option {hover!r} of the open picker {name!r}")
    point_at(option)
    shoot("picker-" + name.replace(" ", "-"))
    keys("Escape")
    wait_for(f"Esc to close the picker {name!r}", lambda: find(app, options, hover) is None)


# --- the checks ------------------------------------------------------------------------------------

def settings_window(app):
    def probe():
        for acc in walk(app):
            if role(acc) in WINDOWS and acc.name == "Moxen":
                return acc
        return None
    return wait_for('the settings window as an accessible window named "Moxen"', probe)


def reading_order(window, names):
    """The names come in this order in the window's reading order."""
    words = [said(acc) for acc in walk(window)]
    position = 0
    for name in names:
        try:
            position = words.index(name, position) + 1
        except ValueError:
            raise Fault(f"{name!r} is not read after {names[:names.index(name)]!r} in the window; "
                        f"it reads {words!r}")


def open_page(window, title):
    button = must_find(window, BUTTON + ("page tab",), title, what=f"the sidebar's {title!r}")
    act(button)
    wait_for(f"the page heading {title!r}", lambda: find(window, HEADING, title))
    wait_for(f"the sidebar's {title!r} to say it is the current page",
             lambda: has(button, pyatspi.STATE_SELECTED) or has(button, pyatspi.STATE_CHECKED))
    for other in ("菜单栏布局", "通用设置", "快捷键", "关于"):
        if other != title:
            peer = find(window, BUTTON + ("page tab",), other)
            expect(peer is not None, f"the sidebar's {other!r} is gone")
            expect(not has(peer, pyatspi.STATE_SELECTED) and not has(peer, pyatspi.STATE_CHECKED),
                   f"the sidebar's {other!r} says it is current while {title!r} is")


def check_controls_named(window):
    for acc in walk(window):
        if role(acc) in BUTTON + TOGGLE + PICKER + ("entry", "text", "page tab", "menu item"):
            expect(said(acc).strip() != "", f"a {role(acc)} without a name: {describe(acc)} under "
                   f"{describe(acc.parent)}")


def keep_listing(window, page):
    with open(os.path.join(ARGS.out, f"tree-{page}.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join([describe(window)] + listing(window, 1)) + "\n")


def layout_page(app, window):
    open_page(window, "菜单栏布局")
    must_find(window, TEXT, pattern=r"^\d+ 个图标已收起$", what="the count of collapsed icons")
    must_find(window, BUTTON, "刷新菜单栏图标")
    must_find(window, BUTTON, "调整布局")
    must_find(window, BUTTON, "试试展开")
    must_find(window, PICKER, "分组")
    must_find(window, ("entry", "text"), "搜索应用")
    must_find(window, PICKER, pattern=r".+ 的分组$", what="a row's group picker")
    check_controls_named(window)
    keep_listing(window, "layout")
    shoot("layout")
    picker_open_and_closed_by_escape(app, window, "分组", "收进展开栏")
    row_picker = must_find(window, PICKER, pattern=r".+ 的分组$")
    picker_open_and_closed_by_escape(app, window, said(row_picker), "始终显示")

    # The search field: typed into with real keys, ⌘A (Ctrl+A on the desktop) selects all of it, and
    # its clear button empties it.
    field = must_find(window, ("entry", "text"), "搜索应用")
    act(field, ("SetFocus",))
    wait_for("the search field to have the focus", lambda: has(field, pyatspi.STATE_FOCUSED))
    subprocess.run(["xdotool", "type", "--delay", "30", "mar"], check=True)
    wait_for('the search field to hold "mar"', lambda: text_of(field) == "mar")
    keys("ctrl+a")

    def all_selected():
        t = field.queryText()
        return t.getNSelections() == 1 and tuple(t.getSelection(0)) == (0, 3)
    wait_for("Ctrl+A to select all of the search field", all_selected)
    act(must_find(window, BUTTON, "清除搜索"))
    wait_for("the clear button to empty the search field", lambda: text_of(field) == "")


def expansion_bar(app, window):
    """"试试展开" through its action brings the bar, a window of its own; Esc to Moxen collapses it."""
    # Auto-hide off while the bar is read: walking its tree over the bus can take longer than the wait
    # on a busy machine, and the bar would go before it was found.
    set_toggle(window, "闲置后自动收起", "autoHide", False)
    open_page(window, "菜单栏布局")
    act(must_find(window, BUTTON, "试试展开"))
    bar = wait_for('the expansion bar as a window named "Moxen 展开栏"',
                   lambda: find(app, WINDOWS, "Moxen 展开栏"))
    must_find(bar, BUTTON, pattern=r"^打开 .+", what="a picture of the bar named for the item it opens")
    must_find(bar, BUTTON, "Moxen 设置")
    with open(os.path.join(ARGS.out, "tree-bar.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join([describe(bar)] + listing(bar, 1)) + "\n")
    keys("Escape")
    wait_for("Esc to collapse the expansion bar", lambda: find(app, WINDOWS, "Moxen 展开栏") is None)
    set_toggle(window, "闲置后自动收起", "autoHide", True)


def set_toggle(window, name, key, on):
    """Turns a general page's switch on or off through its action, and waits for the preference file."""
    open_page(window, "通用设置")
    toggle = must_find(window, TOGGLE, name)
    if has(toggle, pyatspi.STATE_CHECKED) != on:
        act(toggle)
    wait_for(f"{key} to be {on} in the preference file", preference_is(key, on))


def general_page(app, window):
    open_page(window, "通用设置")
    must_find(window, HEADING, "日常使用")
    must_find(window, HEADING, "系统权限")
    for name, key in (("登录时启动 Moxen", None), ("鼠标停留在 ∨ 上时展开", "hoverToOpen"),
                      ("闲置后自动收起", "autoHide"), ("左侧空间不足时允许在右侧打开", "allowRightSideFallback")):
        toggle = must_find(window, TOGGLE, name)
        if key is not None and preferences() is not None and key in preferences():
            expect(has(toggle, pyatspi.STATE_CHECKED) == preferences()[key],
                   f"{name!r} says {has(toggle, pyatspi.STATE_CHECKED)}, the preference file {preferences()[key]}")
    must_find(window, PICKER, "等待时间")
    must_find(window, TEXT, "识别、整理和点击菜单栏图标")
    check_controls_named(window)
    keep_listing(window, "general")
    shoot("general")

    # A switch, through its action: the file follows.
    toggle = must_find(window, TOGGLE, "鼠标停留在 ∨ 上时展开")
    was = has(toggle, pyatspi.STATE_CHECKED)
    act(toggle)
    wait_for(f"hoverToOpen to be {not was} in the preference file", preference_is("hoverToOpen", not was))
    wait_for("the switch to say so", lambda: has(toggle, pyatspi.STATE_CHECKED) == (not was))

    # The wait-time picker, through its actions: open it, choose "10 秒".
    picker = must_find(window, PICKER, "等待时间")
    # Its list lives in the desktop's overlay, over every window, as a Mac's pop-up menu does.
    act(picker, ("press", "showMenu"))
    options = ("list item", "menu item")
    option = must_find(app, options, "10 秒", what='the open picker\'s option "10 秒"')
    point_at(option)
    shoot("picker-等待时间")
    current = [said(acc) for acc in walk(app) if role(acc) in options and has(acc, pyatspi.STATE_SELECTED)]
    expect(len(current) == 1, f"the open picker marks {current!r} as its current option, not one")
    act(option)
    wait_for("hideDelay to be 10 in the preference file", preference_is("hideDelay", 10))
    wait_for("the picker's list to close", lambda: find(app, options, "10 秒") is None)
    wait_for('the picker to say it shows "10 秒"', lambda: picker.description == "10 秒")


def shortcut_page(app, window):
    open_page(window, "快捷键")
    must_find(window, HEADING, "展开 / 收起菜单栏")
    must_find(window, TOGGLE, "启用全局快捷键")
    must_find(window, TEXT, "在配置窗口或展开栏中收起")
    record = must_find(window, BUTTON, pattern=r"^录制快捷键，当前 .+", what="the record button")
    check_controls_named(window)
    keep_listing(window, "shortcut")
    shoot("shortcut")

    # Through the button's own action: recording starts; Esc ends it and keeps the shortcut.
    current = said(record)
    act(record)
    wait_for("the record button to say it records", lambda: find(window, BUTTON, pattern=r"^正在录制"))
    keys("Escape")
    must_find(window, BUTTON, current)


def snapshot():
    try:
        with open(ARGS.snapshot, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def status_focus():
    """The id of the status item the simulated Mac's keyboard focus (⌃F8) is on, as the snapshot says."""
    for item in (snapshot() or {}).get("menuBar", []):
        if item.get("focused"):
            return item["id"]
    return None


def open_moxen_menu():
    for window in (snapshot() or {}).get("windows", []):
        if window.get("kind") == "menu" and window.get("owner") == "app.moxen.Moxen":
            return window
    return None


def focus_key(app):
    """Which object has the keyboard focus, as something to compare; None when none has."""
    for acc in walk(app):
        if has(acc, pyatspi.STATE_FOCUSED):
            return getattr(acc, "path", None) or describe(acc)
    return None


def settle_until(probe, seconds=10):
    """Like wait_for, but a probe that never holds is not a fault: the caller checks what it needs."""
    deadline = time.monotonic() + min(seconds, ARGS.timeout)
    while time.monotonic() < deadline:
        pump()
        try:
            if probe():
                return True
        except Exception:  # the tree changed under the probe; try again
            pass
        time.sleep(0.05)
    return False


def tab_to(app, acc, what):
    """Tab until acc has the keyboard focus; fails after 40 presses."""
    for _ in range(40):
        if has(acc, pyatspi.STATE_FOCUSED):
            return
        # One Tab at a time: a second one pressed before a slow build has taken the first would carry the
        # focus past the control just as the check sees it arrive.
        was = focus_key(app)
        keys("Tab")
        settle_until(lambda: focus_key(app) != was)
    if not has(acc, pyatspi.STATE_FOCUSED):
        focused = [describe(a) for a in walk(app) if has(a, pyatspi.STATE_FOCUSED)]
        shoot("tab-" + what.replace(" ", "-"))
        windows = [(w.get("window"), w.get("key")) for w in (snapshot() or {}).get("ui", [])]
        raise Fault(f"40 presses of Tab never brought the focus to {what}; it is on {focused!r}; "
                    f"Moxen's windows (title, takes the keys): {windows!r}")


def keyboard_journey(app):
    """From the menu bar to a recorded shortcut with real key presses alone: ⌃F8 (Super+F8 on the desktop)
    puts the focus on the status items, → walks to Moxen's chevron, Return opens its menu, ↓ and Return
    choose "Moxen 设置…", Tab reaches the sidebar's "快捷键" and the record button, Space presses them, and
    ⌃⌥K (Super+Alt+K) is recorded into the preference file."""
    # Moxen runs without its settings window (its first launch is behind it); the journey opens it.
    expect(find(app, WINDOWS, "Moxen") is None, "the settings window is open before the journey")
    keys("super+F8")
    wait_for("⌃F8 to put the keyboard focus on a status item", status_focus)
    for _ in range(30):
        if status_focus() == "Moxen.Toggle":
            break
        was = status_focus()
        keys("Right")
        wait_for(f"→ to move the focus on from {was}", lambda: status_focus() not in (was, None))
    expect(status_focus() == "Moxen.Toggle", f"→ never reached Moxen's chevron; the focus is on {status_focus()}")
    keys("Return")
    menu = wait_for("Return to open Moxen's menu under the chevron", open_moxen_menu)
    expect(menu.get("items", [None])[0] == "Moxen 设置…", f"Moxen's menu offers {menu.get('items')}")
    keys("Down")
    wait_for("↓ to highlight the menu's first row", lambda: (open_moxen_menu() or {}).get("highlighted") == 0)
    keys("Return")
    window = settings_window(app)

    sidebar = must_find(window, BUTTON, "快捷键")
    if not has(sidebar, pyatspi.STATE_SELECTED):
        tab_to(app, sidebar, 'the sidebar\'s "快捷键"')
        keys("space")
        wait_for('Space to show the shortcut page', lambda: has(sidebar, pyatspi.STATE_SELECTED))
    record = must_find(window, BUTTON, pattern=r"^录制快捷键，当前 .+", what="the record button")
    tab_to(app, record, "the record button")
    keys("space")
    wait_for("the record button to say it records", lambda: find(window, BUTTON, pattern=r"^正在录制"))
    keys("super+alt+k")
    wait_for('shortcutLabel "⌃⌥K" in the preference file', preference_is("shortcutLabel", "⌃⌥K"))
    must_find(window, BUTTON, "录制快捷键，当前 ⌃⌥K")
    shoot("keyboard-journey")
    print("a11y-client: by keys alone: ⌃F8, → to the chevron, Return, ↓, Return, Tab, Space, ⌃⌥K "
          "reached the preference file", file=sys.stderr)


def about_page(window):
    open_page(window, "关于")
    must_find(window, TEXT, "轻轻一折，收好你的菜单栏。")
    must_find(window, TEXT, pattern=r"设置只保存在这台 Mac 上")
    must_find(window, BUTTON, "退出 Moxen")
    check_controls_named(window)
    keep_listing(window, "about")
    shoot("about")


def notice(window):
    """An unwritable preference folder: the next change cannot be saved, and the notice is announced."""
    open_page(window, "通用设置")
    folder = os.path.dirname(PREFERENCES)
    os.makedirs(folder, exist_ok=True)
    # Write permission means nothing to root: a file where the folder was stops it too.
    if os.geteuid() == 0:
        os.rename(folder, folder + ".away")
        with open(folder, "w") as f:
            f.write("")
    else:
        if os.path.exists(PREFERENCES):
            os.chmod(PREFERENCES, 0o444)
        os.chmod(folder, 0o555)
    del EVENTS[:]
    act(must_find(window, TOGGLE, "左侧空间不足时允许在右侧打开"))
    alert = must_find(window, ALERT, pattern=r"^设置未保存：", what="the notice as an alert")

    def announced():
        for kind, source_role, words in EVENTS:
            if source_role in ALERT and words.startswith("设置未保存：") and (
                    kind.startswith("object:state-changed:showing") or kind.startswith("object:property-change")
                    or kind.startswith("window:") or kind.startswith("object:children-changed")):
                return (kind, words)
        return None
    kind, words = wait_for("an event announcing the notice", announced)
    reading_order(window, [said(alert), "日常使用"])
    shoot("notice")
    with open(os.path.join(ARGS.out, "notice.txt"), "w", encoding="utf-8") as f:
        f.write(f"{kind}: [{role(alert)}] {words}\n")
        f.write("\n".join([describe(window)] + listing(window, 1)) + "\n")
    print(f"a11y-client: the notice was announced ({kind}): {words}", file=sys.stderr)


def listen(event):
    try:
        EVENTS.append((event.type, role(event.source), said(event.source)))
    except Exception:
        pass


def main():
    global ARGS, PREFERENCES
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--home", required=True)
    parser.add_argument("--timeout", type=float, default=15)
    parser.add_argument("--out", required=True)
    parser.add_argument("--snapshot", required=True)
    parser.add_argument("--journey", action="store_true",
                        help="only the keyboard-only journey, into a desktop started without the settings window")
    ARGS = parser.parse_args()
    PREFERENCES = os.path.join(ARGS.home, "Library", "Application Support", "Moxen", "preferences.json")

    for kind in ("object:state-changed:showing", "object:property-change:accessible-name",
                 "object:children-changed", "window:create", "object:announcement"):
        pyatspi.Registry.registerEventListener(listen, kind)

    app = wait_for("Moxen's desktop on the accessibility bus", application)
    focus_desktop_window()
    if ARGS.journey:
        wait_for("the desktop's first snapshot", snapshot)
        keyboard_journey(app)
        return
    window = settings_window(app)
    reading_order(window, ["Moxen", "让菜单栏轻一点", "菜单栏布局", "通用设置", "快捷键", "关于"])
    if os.environ.get("MOXEN_A11Y_DUMP"):
        print("\n".join(listing(app)))

    layout_page(app, window)
    expansion_bar(app, window)
    general_page(app, window)
    shortcut_page(app, window)
    about_page(window)
    notice(window)
    print("a11y-client: the settings window, its four pages, the switch, the picker, the record button "
          "and the notice read and work as expected", file=sys.stderr)


if __name__ == "__main__":
    try:
        main()
    except Fault as fault:
        print(f"a11y-client: {fault}", file=sys.stderr)
        sys.exit(1)
