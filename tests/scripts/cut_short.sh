# A recording cut short replays up to where it was cut. snake-headless ended by SIGTERM, SIGINT
# or SIGHUP while it runs a script file or waits for the next line on standard input ends by
# that signal and leaves its session in whole lines, without its last; killed outright
# (SIGKILL), it leaves what it wrote every few seconds of play. The replay says the file is cut
# short, and up to there shows what the run did.
source "$(dirname "$0")/common.bash" "$@"

python3 - "$HEADLESS" <<'PY' || fail "a recording cut short"
import json, os, signal, subprocess, sys, time

headless = sys.argv[1]

def events(text):
    out = []
    for line in text.splitlines():
        e = json.loads(line)
        if e["event"] in ("state", "tick"):
            continue
        e.pop("t")
        out.append(json.dumps(e, sort_keys=True))
    return out

def check_cut(what, trace, errors, code, number):
    assert code == -number, "%s: ended with %s, not by signal %d" % (what, code, number)
    # Ended from outside, the run says nothing: no line of the script is blamed for the stop.
    assert errors == "", "%s: the run said: %r" % (what, errors)
    with open("s.session") as f:
        text = f.read()
    assert text.startswith("snake-session 2\n") and text.endswith("\n"), \
        "%s: not whole lines: %r" % (what, text[-40:])
    lines = text.splitlines()
    assert "end" not in lines, "%s: the recording has its last line" % what
    replay = subprocess.run([headless, "--replay", "s.session"], capture_output=True, text=True)
    assert replay.returncode == 2 and "cut short" in replay.stderr, \
        "%s: the replay: %d %s" % (what, replay.returncode, replay.stderr)
    replayed = events(replay.stdout)
    assert replayed[-1] == json.dumps({"code": 2, "event": "exit"}), replayed[-1]
    played = events(trace)
    assert played[:len(replayed) - 1] == replayed[:-1], \
        "%s: the replay shows other events than the run" % what
    return lines

def start(arguments, **pipes):
    # The last run's recording goes first, so that what is waited on is this run's.
    if os.path.exists("s.session"):
        os.remove("s.session")
    return subprocess.Popen([headless, "--record", "s.session"] + arguments, text=True, **pipes)

def wait_for_recording(what, run, ready):
    # The recording reaches the disk at a game's end and every two seconds of virtual time:
    # read it until it holds what the check needs, however slow the machine.
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        try:
            with open("s.session") as f:
                text = f.read()
        except FileNotFoundError:
            text = ""
        if ready(text):
            return
        assert run.poll() is None, "%s: the run ended before the signal" % what
        time.sleep(0.02)
    raise AssertionError("%s: the recording never got that far" % what)

def halted_a_while(text):
    lines = text.splitlines()
    return any(l.startswith("over ") for l in lines) and \
        sum(1 for l in lines if l.startswith("idle ")) > 75

# New Game, the snake steered down into the bottom wall and off, then a day of virtual time
# (a few seconds): the signal comes while the game stands halted.
script = "command 101\nwait 300\nkey down\nwait 86400000\n"
with open("script.txt", "w") as f:
    f.write(script)

for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    name = signal.Signals(number).name
    # From a script file, in the middle of its long wait.
    run = start(["script.txt"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wait_for_recording(name + " during a wait", run, halted_a_while)
    run.send_signal(number)
    trace, errors = run.communicate(timeout=30)
    lines = check_cut(name + " during a wait", trace, errors, run.returncode, number)
    assert "command 101" in lines and any(l.startswith("over ") for l in lines), lines[:8]
    assert sum(1 for l in lines if l.startswith("idle ")) > 75, "not a second of idle passes"

    # Streamed: waiting for the next line, after a state was read.
    run = start(["-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                bufsize=1)
    run.stdin.write("command 101\nwait 500\nkey down\nwait 500\ndump state\n")
    run.stdin.flush()
    trace = ""
    while True:
        line = run.stdout.readline()
        assert line, "the trace ended before the state"
        trace += line
        if json.loads(line)["event"] == "state":
            break
    run.send_signal(number)
    # It ends on the signal with its input still open, however soon after the state that comes.
    try:
        run.wait(timeout=30)
    except subprocess.TimeoutExpired:
        raise AssertionError("%s: the run waited on for its next line" % name)
    rest, errors = run.communicate(timeout=30)
    lines = check_cut(name + " waiting for a line", trace + rest, errors, run.returncode, number)
    assert "command 101" in lines and "key 40" in lines, lines[:8]
    assert sum(1 for l in lines if l.startswith("idle ")) > 60, "not a second of idle passes"

# Killed outright in the long wait, no game played: what was written every few seconds.
run = start(["-"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
run.stdin.write("wait 86400000\n")
run.stdin.flush()
wait_for_recording("SIGKILL", run, lambda text: len(text) > 10000)
run.kill()
run.wait()
with open("s.session") as f:
    text = f.read()
assert len(text) > 10000 and text.endswith("\n"), "killed, it left %d bytes" % len(text)
replay = subprocess.run([headless, "--replay", "s.session"], capture_output=True, text=True)
assert replay.returncode == 2 and "cut short" in replay.stderr, replay.stderr
print("cut short: SIGTERM, SIGINT and SIGHUP, from a file and from a pipe; SIGKILL left %d bytes"
      % len(text))
PY
echo "cut short: ok"
