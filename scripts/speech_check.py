# SPDX-FileCopyrightText: The Nivordo developers
# SPDX-License-Identifier: MIT
"""The parts of scripts/speech-check that read the accessibility tree, the voice's log and the
recorded sound. Run by that script with Debian's python3 (pyatspi), never on its own:

  speech_check.py watch CARDS            the display areas' changes, one "time area text" a line
  speech_check.py pace PID SECONDS       the slider set to SECONDS, as a screen reader sets it
  speech_check.py press PID NAME         the button or menu item NAME pressed through its action
  speech_check.py checked PID NAME       prints "checked" or "not checked" for NAME
  speech_check.py cards CARDS FROM       prints the drill's cards seen since line FROM of CARDS
  speech_check.py heard CARDS FROM VOICE FROM2 EXPECT  checks each card was heard (see below)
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


def display_areas(pyatspi, label):
    """Left and right display area: the labels beside LABEL in its panel, ordered by x."""
    panel = label.parent
    labels = [c for c in panel if c is not None and c.getRole() == pyatspi.ROLE_LABEL]
    return sorted(labels, key=lambda o: o.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).x)


def watch(cards_path):
    pyatspi = atspi()
    out = open(cards_path, "a", buffering=1, encoding="utf-8")
    areas = {}  # object path -> "left"/"right"

    def changed(event):
        stamp = time.time()  # first: everything below asks the program over the bus
        source = event.source
        try:
            if source.getRole() != pyatspi.ROLE_LABEL or source.parent.getRole() != pyatspi.ROLE_FILLER:
                return  # the status bar's labels and anything else
            key = (source.get_application().get_process_id(), source.path)
            if key not in areas:
                left, right = display_areas(pyatspi, source)[:2]
                areas[(key[0], left.path)] = "left"
                areas[(key[0], right.path)] = "right"
            area = areas.get(key)
        except Exception:
            return
        if area is None:
            return
        text = event.any_data if isinstance(event.any_data, str) else source.name
        out.write(f"{stamp:.6f}\t{area}\t{text}\n")

    pyatspi.Registry.registerEventListener(changed, "object:property-change:accessible-name")
    out.write("# watching\n")
    pyatspi.Registry.start()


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
    names = [action.getName(i) for i in range(action.nActions)]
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
    events = []
    with open(cards_path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if number < first_line or line.startswith("#"):
                continue
            stamp, area, text = line.rstrip("\n").split("\t", 2)
            events.append((float(stamp), area, text))
    left_before = ""
    with open(cards_path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if number >= first_line:
                break
            if not line.startswith("#"):
                _, area, text = line.rstrip("\n").split("\t", 2)
                if area == "left":
                    left_before = text
    cards, left = [], left_before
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


def heard(cards_path, cards_from, voice_path, voice_from, expect_json):
    """Checks that each card since the marks was heard once, in order, as EXPECT says:

    {"count": N,              at least N cards (questions and answers) must have been shown
     "spoken": {shown: said}, what a shown text is spoken as, where it differs
     "language": {said: tag}, the language each spoken text must be heard in
     "question_language": tag (optional), the language of every question
     "cut": [said...] (optional), texts that must be cut by the next card
     "median_ms": 150, "worst_ms": 300}

    Prints one line per card and the delays; exits non-zero on the first broken rule.
    """
    expect = json.loads(expect_json)
    cards = read_cards(cards_path, int(cards_from))
    said = read_voice(voice_path, int(voice_from))
    problems = []
    if len(cards) < expect["count"]:
        problems.append(f"{len(cards)} cards shown, {expect['count']} expected")
    delays = []
    for n, card in enumerate(cards):
        want = expect.get("spoken", {}).get(card["text"], card["text"])
        utterance = said[n] if n < len(said) else None
        if utterance is None:
            problems.append(f"{card['kind']} {card['text']!r} was not heard")
            print(f"  {card['kind']:8} {card['text']!r}: not heard")
            continue
        delay = (utterance["start"] - card["time"]) * 1000
        delays.append(delay)
        print(f"  {card['kind']:8} {card['text']!r}: heard {utterance['text']!r} "
              f"in {utterance['language']} (voice {utterance['voice']}) after {delay:.1f} ms"
              + ("" if utterance["end"] else ", cut"))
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
        if median > expect["median_ms"]:
            problems.append(f"median delay {median:.1f} ms, more than {expect['median_ms']} ms")
        if worst > expect["worst_ms"]:
            problems.append(f"worst delay {worst:.1f} ms, more than {expect['worst_ms']} ms")
    if problems:
        sys.exit("\n".join(problems))


def stretches(samples, rate, threshold_db=-45.0, frame_s=0.01, gap_s=0.15):
    """The stretches of sound: (start, end) in seconds where 10 ms frames rise above the
    threshold, joined across gaps shorter than gap_s (the pauses between words)."""
    frame = max(1, int(rate * frame_s))
    loud = []
    for i in range(0, len(samples) - frame + 1, frame):
        chunk = samples[i:i + frame]
        rms = sqrt(sum(s * s for s in chunk) / frame) / 32768
        loud.append(rms > 0 and 20 * log10(rms) > threshold_db)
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


RATE = 22050  # the recording: raw 16-bit little-endian mono samples at this rate


def sound(raw_path, start, end=None):
    """Prints the peak and RMS level of the recording from START to END (seconds into it) and
    its stretches of sound; "silent" when none rises above -45 dBFS."""
    rate = RATE
    with open(raw_path, "rb") as f:
        f.seek(2 * max(0, int(float(start) * rate)))
        data = f.read() if end is None else f.read(2 * max(0, int((float(end) - float(start)) * rate)))
    samples = array("h", data[: len(data) // 2 * 2])
    if sys.byteorder != "little":
        samples.byteswap()
    peak = max((abs(s) for s in samples), default=0) / 32768
    rms = sqrt(sum(s * s for s in samples) / len(samples)) / 32768 if samples else 0
    db = lambda v: f"{20 * log10(v):.1f} dBFS" if v > 0 else "-inf dBFS"
    found = stretches(samples, rate)
    print(f"{len(samples) / rate:.2f} s, peak {db(peak)}, RMS {db(rms)}, "
          f"{len(found)} stretches of sound" + ("" if found else ": silent"))
    for a, b in found:
        print(f"  sound {float(start) + a:7.2f} s to {float(start) + b:7.2f} s ({(b - a) * 1000:.0f} ms)")


def main():
    command, args = sys.argv[1], sys.argv[2:]
    if command == "watch":
        watch(*args)
    elif command == "pace":
        pace(int(args[0]), args[1])
    elif command == "press":
        press(int(args[0]), args[1])
    elif command == "checked":
        checked(int(args[0]), args[1])
    elif command == "cards":
        for card in read_cards(args[0], int(args[1])):
            print(f"{card['time']:.6f}\t{card['kind']}\t{card['text']}")
    elif command == "heard":
        heard(*args)
    elif command == "sound":
        sound(*args)
    else:
        sys.exit(f"speech_check: unknown command {command}")


if __name__ == "__main__":
    main()
