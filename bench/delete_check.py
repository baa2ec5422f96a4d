# SPDX-FileCopyrightText: The Nivordo developers
# SPDX-License-Identifier: MIT
"""The checks of bench/delete_check.sh, on the program in APP: python3 delete_check.py APP CHECK ROUNDS."""
import os
import signal
import statistics
import subprocess
import sys
import threading
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

app_folder, check, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
list_path = os.path.join(app_folder, "list.txt")
entries = ["w%03d;t%03d" % (i, i) for i in range(12)]
with open(list_path, "wb") as f:
    f.write(b";\r\n" + b"".join(e.encode() + b"\r\n" for e in entries))
with open(os.path.join(app_folder, "nivordo.ini"), "wb") as f:
    f.write(list_path.encode() + b"\r\nenglish\r\n")


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def visible(name):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % name],
                           capture_output=True, text=True)
    return found.stdout.split()


def wait_until(condition, seconds=5.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
    return False


def focus(window):
    run("timeout", "5", "xdotool", "windowfocus", "--sync", window)


def lines():
    with open(list_path, "rb") as f:
        return f.read().decode().replace("\r", "").split("\n")[1:-1]


def file_bytes():
    with open(list_path, "rb") as f:
        return f.read()


program = subprocess.Popen([os.path.join(app_folder, "nivordo")], cwd=app_folder,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
window = run("timeout", "10", "xdotool", "search", "--sync", "--onlyvisible", "--name",
             "^Nivordo$").split()[0]
focus(window)


def program_on_the_bus():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        child = desktop.get_child_at_index(i)
        if child and child.get_name() == "nivordo":
            return child
    return None


wait_until(lambda: program_on_the_bus() is not None, 10)
application = program_on_the_bus()


def tree(accessible):
    yield accessible
    for i in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(i)
        if child is not None:
            yield from tree(child)


def top_level(name):
    for i in range(application.get_child_count()):
        child = application.get_child_at_index(i)
        if child and child.get_name() == name:
            return child
    return None


main_frame = top_level("Nivordo")


def button(names):
    for accessible in tree(main_frame):
        if accessible.get_role_name() == "push button" and accessible.get_name() in names:
            accessible.clear_cache()
            return accessible
    raise SystemExit("no button " + "/".join(names))


def start_button():
    return button(("Start", "Stop"))


def press_start(caption_after):
    # Qt animates a press from assistive technology: the click comes 100 ms later.
    Atspi.Action.do_action(start_button(), 0)
    if not wait_until(lambda: start_button().get_name() == caption_after):
        raise SystemExit("Start did not become " + caption_after)


def card_on_display():
    """Stops the drill on a new question."""
    if start_button().get_name() == "Stop":
        press_start("Start")
    press_start("Stop")  # a question
    press_start("Start")  # stopped on it


def ask_delete():
    """Clicks Delete on a new card; the question box and the word it names, "left;right"."""
    card_on_display()
    extents = button(("Delete",)).get_extents(Atspi.CoordType.SCREEN)
    run("xdotool", "mousemove", str(extents.x + extents.width // 2),
        str(extents.y + extents.height // 2), "click", "1")
    box = run("timeout", "10", "xdotool", "search", "--sync", "--onlyvisible", "--name",
              "^Delete$").split()[0]
    wait_until(lambda: top_level("Delete") is not None)
    for accessible in tree(top_level("Delete")):
        for text in (accessible.get_name(), accessible.get_description()):
            if text and " – " in text:
                return box, text.replace(" – ", ";")
    raise SystemExit("the question names no word")


def answer(box, key):
    focus(box)
    run("xdotool", "key", key)
    if not wait_until(lambda: not visible("Delete")):
        raise SystemExit("the question did not close")


def message_shown():
    """The text of a message box of the program, closed with Enter; None when there is none."""
    for i in range(application.get_child_count()):
        child = application.get_child_at_index(i)
        if child and child.get_role_name() in ("dialog", "alert"):
            text = " ".join(a.get_name() for a in tree(child) if a.get_name())
            for box in visible(child.get_name()):
                if box != window:
                    focus(box)
                    run("xdotool", "key", "Return")
            return text
    return None


def sed_rounds():
    faults = 0
    for r in range(rounds):
        kind = ("removed", "corrected", "moved")[r % 3] if r < rounds - 2 else "last removed"
        before = lines()
        box, word = ask_delete()
        # The last rounds are on the list's last entry: No until it comes up.
        while kind == "last removed" and word != before[-1]:
            answer(box, "Escape")
            box, word = ask_delete()
        line = word.replace("/", "\\/")
        if kind == "corrected":
            edit = ["s/^%s\r$/%s (fixed)\r/" % (line, line)]
        elif kind == "moved":
            edit = ["-e", "/^%s\r$/d" % line, "-e", "1a %s\r" % word]
        else:
            edit = ["/^%s\r$/d" % line]
        subprocess.run(["sed", "-i", *edit, list_path], check=True)
        edited, edited_lines = file_bytes(), lines()
        time.sleep(1.0)  # the window reads the list again while the question is open
        answer(box, "Return")
        time.sleep(0.3)
        message = message_shown()
        expected = [e for e in edited_lines if e != word] if kind == "moved" else edited_lines
        as_expected = lines() == expected and (kind == "moved" or file_bytes() == edited)
        faults += not as_expected
        print("round %d: the question named %s (entry %d of %d), %s by sed while it was open;"
              " after Yes the list lost %s; %s%s"
              % (r, word, before.index(word), len(before), kind,
                 [e for e in edited_lines if e not in lines()] or "nothing",
                 "as expected" if as_expected else "WRONG",
                 "; message: " + message if message else ""))
    focus(window)
    run("xdotool", "key", "ctrl+q")
    program.wait(10)
    print("rounds: %d, wrong: %d; the list left: %s" % (rounds, faults, " ".join(lines())))


def lock_checks():
    holder = subprocess.Popen(["flock", list_path, "sleep", "60"], start_new_session=True)

    def release():
        os.killpg(holder.pid, signal.SIGKILL)  # flock and the sleep that holds its descriptor
        holder.wait()

    wait_until(lambda: subprocess.run(["flock", "-n", list_path, "true"]).returncode != 0)
    latencies, stop = [], threading.Event()

    def probe():
        while not stop.is_set():
            asked = time.monotonic()
            try:
                main_frame.get_extents(Atspi.CoordType.SCREEN)  # a round trip to the program
            except gi.repository.GLib.GError:
                return  # the program has ended
            answered = time.monotonic()
            latencies.append((asked, (answered - asked) * 1000))
            time.sleep(max(0.0, 0.020 - (answered - asked)))

    box, word = ask_delete()
    prober = threading.Thread(target=probe)
    prober.start()
    answer(box, "Return")
    yes = time.monotonic()
    if check == "term":
        time.sleep(0.5)
        sent = time.monotonic()
        if os.environ.get("CLOSE"):
            focus(window)
            run("xdotool", "key", "ctrl+q")
        else:
            program.send_signal(signal.SIGTERM)
        program.wait(10)
        ended = time.monotonic()
        stop.set()
        prober.join()
        print("%s 0.5 s into the wait: the program ended %.0f ms later (status %d); %s %s in the"
              " list, the lock still held by flock: %s"
              % ("Ctrl+Q" if os.environ.get("CLOSE") else "SIGTERM", (ended - sent) * 1000,
                 program.returncode, word, "still" if word in lines() else "no longer",
                 holder.poll() is None))
        release()
        return
    release_after = float(os.environ.get("RELEASE_AFTER", "2"))
    saved = None
    while time.monotonic() - yes < 5.0:
        if holder.poll() is None and time.monotonic() - yes >= release_after:
            release()
            released = time.monotonic() - yes
        if saved is None and word not in lines():
            saved = time.monotonic() - yes
        time.sleep(0.01)
    stop.set()
    prober.join()
    after_yes = [ms for asked, ms in latencies if asked >= yes]
    print("AT-SPI query every 20 ms for 5 s after Yes: %d queries, median %.1f ms, longest %.1f ms,"
          " %d over 100 ms" % (len(after_yes), statistics.median(after_yes), max(after_yes),
                                sum(ms > 100 for ms in after_yes)))
    if saved is not None:
        print("the lock freed %.2f s after Yes; %s left the list %.0f ms later"
              % (released, word, (saved - released) * 1000))
    else:
        print("the lock held; %s still in the list; message: %s" % (word, message_shown()))
    if holder.poll() is None:
        release()
    focus(window)
    run("xdotool", "key", "ctrl+q")
    program.wait(10)
    print("after the close: %s %s in the list" % (word, "still" if word in lines() else "no longer"))


sed_rounds() if check == "sed" else lock_checks()
