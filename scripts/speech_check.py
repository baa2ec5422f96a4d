# SPDX-FileCopyrightText: The Nivordo developers
# SPDX-License-Identifier: MIT
"""The parts of scripts/speech-check that read the accessibility tree, the voice's log and the
recorded sound. Run by that script with Debian's python3 (pyatspi), never on its own:

  speech_check.py watch CARDS            accessible names' changes, one "time path text" a line
  speech_check.py areas PID              the paths of the left and right display areas
  speech_check.py pace PID SECONDS       the slider set to SECONDS, as a screen reader sets it
  speech_check.py press PID NAME         the button NAME pressed through its action
  speech_check.py checked PID NAME       prints "checked" or "not checked" for NAME
  speech_check.py heard CARDS FROM VOICE FROM2 EXPECT RAW START
                                         checks each card was heard (see below)
  speech_check.py sound RAW START [END]  the recording's level and its sound stretches

Times are the wall clock's seconds (CLOCK_REALTIME), as the voice's log writes them.
"""
import json
import statistics
import sys
import time
from array import array
from math import log10, sqrt

# Ticks of the drill change both display areas at once; changes this close belong to one tick.
TICK_SPREAD = 0.05
RATE = 22050  # the recording: raw 16-bit little-endian mono samples at this rate
FRAME_SAMPLES = 220  # the recording is judged loud or quiet in frames this long
FRAME = FRAME_SAMPLES / RATE  # seconds, about 10 ms
THRESHOLD_DB = -45.0  # a frame is loud above this RMS level


def atspi():
    import pyatspi  # only the commands that need the accessibility bus load it

    return pyatspi


def application(pyatspi, pid):
    """The program's accessible application, waiting up to 10 s for it to appear."""
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:  # an application that went away while listed
                pass
        time.sleep(0.1)
    sys.exit(f"speech_check: no accessible application of process {pid}")


def find(pyatspi, root, name):
    """The first object named NAME (access-key marks left out, as readers show them)."""
    found = pyatspi.findDescendant(root, lambda o: o is not None and o.name == name)
    if found is None:
        sys.exit(f"speech_check: nothing named {name!r} in the accessibility tree")
    return found


def areas(pid):
    """Prints the object paths of the left and right display areas: the two labels of the
    window's panel, ordered by x."""
    pyatspi = atspi()
    app = application(pyatspi, pid)
    panel = pyatspi.findDescendant(app, lambda o: o is not None and o.getRole() == pyatspi.ROLE_FILLER)
    labels = [c for c in panel if c is not None and c.getRole() == pyatspi.ROLE_LABEL]
    if len(labels) != 2:
        sys.exit(f"speech_check: {len(labels)} display areas, not 2")
    left, right = sorted(labels, key=lambda o: o.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).x)
    print(f"# areas\t{left.path}\t{right.path}")


def watch(cards_path):
    """Writes each change of an accessible name on the accessibility bus, as "time path text".

    It listens to the bus itself and stamps each signal as it comes. The signal does not carry
    the name, and the program answers a call for it only when its tick is over; so the name is
    asked for without waiting, and written with the signal's time when it comes. Which paths
    are the display areas, `areas` tells.
    """
    from gi.repository import Gio, GLib

    session = Gio.bus_get_sync(Gio.BusType.SESSION)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000, None)[0]
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    out = open(cards_path, "a", buffering=1, encoding="utf-8")

    def named(stamp, path):
        def reply(connection, result):
            try:
                name = connection.call_finish(result).unpack()[0]
            except GLib.Error:
                return  # the object went away
            out.write(f"{stamp:.6f}\t{path}\t{name}\n")

        return reply

    def changed(connection, sender, path, interface, signal, parameters):
        stamp = time.time()
        if parameters.unpack()[0] == "accessible-name":
            connection.call(sender, path, "org.freedesktop.DBus.Properties", "Get",
                            GLib.Variant("(ss)", ("org.a11y.atspi.Accessible", "Name")),
                            GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 5000, None,
                            named(stamp, path))

    bus.signal_subscribe(None, "org.a11y.atspi.Event.Object", "PropertyChange", None, None,
                         Gio.DBusSignalFlags.NONE, changed)
    # Programs send only the events that a listener told the registry it listens to.
    bus.call_sync("org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
                  "RegisterEvent", GLib.Variant("(s)", ("object:property-change:accessible-name",)),
                  None, Gio.DBusCallFlags.NONE, 5000, None)
    out.write("# watching\n")
    GLib.MainLoop().run()


def pace(pid, seconds):
    pyatspi = atspi()
    app = application(pyatspi, pid)
    slider = pyatspi.findDescendant(app, lambda o: o is not None and o.getRole() == pyatspi.ROLE_SLIDER)
    slider.queryValue().currentValue = float(seconds)
    if abs(slider.queryValue().currentValue - float(seconds)) > 1e-6:
        sys.exit(f"speech_check: the slider did not take {seconds} s")


def press(pid, name):
    pyatspi = atspi()
    target = find(pyatspi, application(pyatspi, pid), name)
    action = target.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    for wanted in ("press", "toggle", "click"):
        if wanted in names:
            action.doAction(names.index(wanted))
            return
    sys.exit(f"speech_check: {name!r} has no press action (only {names})")


def checked(pid, name):
    pyatspi = atspi()
    target = find(pyatspi, application(pyatspi, pid), name)
    states = target.getState()
    print("checked" if states.contains(pyatspi.STATE_CHECKED) else "not checked")


def read_cards(cards_path, first_line):
    """The cards shown since FIRST_LINE (1-based): dicts of time, kind, text.

    A question tick puts the question on the left and empties the right, an answer tick puts
    the answer on the right. A tick whose text equals what an area already shows changes
    nothing there, so a question is known by the right area emptied (or, after a start from an
    empty window, by the left area changing) and its text is what the left area shows then.
    """
    events, left, paths = [], "", {}
    with open(cards_path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "# areas":
                paths = {fields[1]: "left", fields[2]: "right"}
                left = ""  # a program started anew shows nothing yet
                continue
            if line.startswith("#") or fields[1] not in paths:
                continue
            stamp, area, text = float(fields[0]), paths[fields[1]], "\t".join(fields[2:])
            if number >= first_line:
                events.append((stamp, area, text))
            elif area == "left":
                left = text
    events.sort()  # each line is written when the program told the name
    cards = []
    i = 0
    while i < len(events):
        tick = [events[i]]
        while i + len(tick) < len(events) and events[i + len(tick)][0] - events[i][0] < TICK_SPREAD:
            tick.append(events[i + len(tick)])
        i += len(tick)
        for _, area, text in tick:
            if area == "left":
                left = text
        answers = [text for _, area, text in tick if area == "right" and text]
        kind, text = ("answer", answers[-1]) if answers else ("question", left)
        cards.append({"time": tick[0][0], "kind": kind, "text": text})
    return cards


def read_voice(log_path, first_line):
    """The utterances since FIRST_LINE of the voice's log: dicts of start, end, language, voice,
    text; end is None for one that was cut."""
    said = []
    with open(log_path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if number < first_line:
                continue
            what, stamp, pid, language, voice, text = line.rstrip("\n").split("\t", 5)
            if what == "start":
                said.append({"start": float(stamp), "end": None, "language": language,
                             "voice": voice, "text": text, "pid": pid})
            else:
                for u in said:
                    if u["pid"] == pid and u["end"] is None:
                        u["end"] = float(stamp)
    return said


def primary(tag):
    return tag.replace("_", "-").split("-")[0].lower()


def heard(cards_path, cards_from, voice_path, voice_from, expect_json, raw_path, raw_start):
    """Checks that each card since the marks was heard once, in order, as EXPECT says:

    {"count": N,              at least N cards (questions and answers) must have been shown
     "spoken": {shown: said}, what a shown text is spoken as, where it differs
     "language": {said: tag}, the language each spoken text must be heard in
     "question_language": tag (optional), the language of every question
     "cut": [said...] (optional), texts that must be cut by the next card
     "median_ms": 150, "worst_ms": 300}

    Prints one line per card with its delays, to the voice's log and to the sound recorded in
    RAW (whose first sample was taken at START), and their medians; exits non-zero when a rule
    is broken.
    """
    expect = json.loads(expect_json)
    cards = read_cards(cards_path, int(cards_from))
    said = read_voice(voice_path, int(voice_from))
    loud = loud_frames(raw_path)
    problems = []
    if len(cards) < expect["count"]:
        problems.append(f"{len(cards)} cards shown, {expect['count']} expected")
    delays, onsets = [], []
    for n, card in enumerate(cards):
        want = expect.get("spoken", {}).get(card["text"], card["text"])
        utterance = said[n] if n < len(said) else None
        if utterance is None:
            problems.append(f"{card['kind']} {card['text']!r} was not heard")
            print(f"  {card['kind']:8} {card['text']!r}: not heard")
            continue
        delay = (utterance["start"] - card["time"]) * 1000
        delays.append(delay)
        onset = sound_onset(loud, card["time"] - float(raw_start))
        onset_text = "no sound" if onset is None else f"sound after {onset * 1000:.0f} ms"
        if onset is not None:
            onsets.append(onset * 1000)
        print(f"  {card['kind']:8} {card['text']!r}: heard {utterance['text']!r} "
              f"in {utterance['language']} (voice {utterance['voice']}) after {delay:.1f} ms, "
              f"{onset_text}" + ("" if utterance["end"] else ", cut"))
        if utterance["text"] != want:
            problems.append(f"{card['text']!r} was heard as {utterance['text']!r}, not {want!r}")
        language = expect["language"].get(want)
        if card["kind"] == "question" and "question_language" in expect:
            language = expect["question_language"]
        for what in ("language", "voice"):
            if language and primary(utterance[what]) != primary(language):
                problems.append(f"{want!r} was heard with {what} {utterance[what]}, not {language}")
        if want in expect.get("cut", []) and utterance["end"] is not None:
            problems.append(f"{want!r} was heard to its end, not cut by the next card")
    for extra in said[len(cards):]:
        problems.append(f"{extra['text']!r} was heard with no card for it")
    if delays:
        median, worst = statistics.median(delays), max(delays)
        print(f"  card to voice: median {median:.1f} ms, worst {worst:.1f} ms over {len(delays)} cards")
        if onsets:
            print(f"  card to sound: median {statistics.median(onsets):.0f} ms, "
                  f"worst {max(onsets):.0f} ms over {len(onsets)} cards")
        if median > expect["median_ms"]:
            problems.append(f"median delay {median:.1f} ms, more than {expect['median_ms']} ms")
        if worst > expect["worst_ms"]:
            problems.append(f"worst delay {worst:.1f} ms, more than {expect['worst_ms']} ms")
    if problems:
        sys.exit("\n".join(problems))


def read_samples(raw_path, start=0.0, end=None):
    with open(raw_path, "rb") as f:
        f.seek(2 * max(0, int(float(start) * RATE)))
        data = f.read() if end is None else f.read(2 * max(0, int((float(end) - float(start)) * RATE)))
    samples = array("h", data[: len(data) // 2 * 2])
    if sys.byteorder != "little":
        samples.byteswap()
    return samples


def loud_of(samples):
    """Whether each frame of SAMPLES is loud."""
    frame = FRAME_SAMPLES
    loud = []
    for i in range(0, len(samples) - frame + 1, frame):
        rms = sqrt(sum(s * s for s in samples[i:i + frame]) / frame) / 32768
        loud.append(rms > 0 and 20 * log10(rms) > THRESHOLD_DB)
    return loud


def loud_frames(raw_path):
    return loud_of(read_samples(raw_path))


def sound_onset(loud, at):
    """Seconds from AT (into the recording) to the first sound after the quiet at or after AT:
    a card's sound follows the cut of the one before. None when nothing sounds within 1 s."""
    n = max(0, int(at / FRAME))
    while n < len(loud) and loud[n] and (n - at / FRAME) * FRAME < 1:
        n += 1
    while n < len(loud) and not loud[n] and (n - at / FRAME) * FRAME < 1:
        n += 1
    return n * FRAME - at if n < len(loud) and loud[n] else None


def stretches(loud, gap_s=0.15):
    """The stretches of sound: (start, end) in seconds of loud frames, joined across gaps
    shorter than gap_s (the pauses between words)."""
    frame_s = FRAME
    found, start, quiet = [], None, 0
    for n, is_loud in enumerate(loud + [False] * int(gap_s / frame_s + 1)):
        if is_loud:
            if start is None:
                start = n
            quiet = 0
        elif start is not None:
            quiet += 1
            if quiet * frame_s >= gap_s:
                found.append((start * frame_s, (n - quiet + 1) * frame_s))
                start, quiet = None, 0
    return found


def sound(raw_path, start, end=None):
    """Prints the peak and RMS level of the recording from START to END (seconds into it) and
    its stretches of sound; "silent" when none rises above the threshold."""
    rate = RATE
    samples = read_samples(raw_path, start, end)
    peak = max((abs(s) for s in samples), default=0) / 32768
    rms = sqrt(sum(s * s for s in samples) / len(samples)) / 32768 if samples else 0
    db = lambda v: f"{20 * log10(v):.1f} dBFS" if v > 0 else "-inf dBFS"
    found = stretches(loud_of(samples))
    print(f"{len(samples) / rate:.2f} s, peak {db(peak)}, RMS {db(rms)}, "
          f"{len(found)} stretches of sound" + ("" if found else ": silent"))
    for a, b in found:
        print(f"  sound {float(start) + a:7.2f} s to {float(start) + b:7.2f} s ({(b - a) * 1000:.0f} ms)")


def main():
    command, args = sys.argv[1], sys.argv[2:]
    if command == "watch":
        watch(*args)
    elif command == "areas":
        areas(int(args[0]))
    elif command == "pace":
        pace(int(args[0]), args[1])
    elif command == "press":
        press(int(args[0]), args[1])
    elif command == "checked":
        checked(int(args[0]), args[1])
    elif command == "heard":
        heard(*args)
    elif command == "sound":
        sound(*args)
    else:
        sys.exit(f"speech_check: unknown command {command}")


if __name__ == "__main__":
    main()
