"""A private session bus with an unlocked Secret Service and a runtime folder of its own for the start-up
scripts (run, real_run, order_functions), stopped when the script that started it ends. The runtime folder
holds the program's single-instance lock and socket: a vemba running elsewhere on the machine (another
benchmark's, the user's) would otherwise take a start's links, and the start would end at once."""
import atexit, os, shutil, subprocess, sys, tempfile, time


def private_keyring():
    """A session bus and an unlocked Secret Service of this run only; the environment that reaches them."""
    for tool in ("dbus-daemon", "gnome-keyring-daemon", "dbus-send"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is not installed (run scripts/setup)")
    home = tempfile.mkdtemp(prefix="vemba-startup-keyring-")
    atexit.register(shutil.rmtree, home, True)
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                           stdout=subprocess.PIPE, text=True)
    atexit.register(stop, bus)
    address = bus.stdout.readline().strip()
    runtime = tempfile.mkdtemp(prefix="vemba-startup-runtime-")  # owner-only, as a session's runtime folder
    atexit.register(shutil.rmtree, runtime, True)
    env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address, XDG_RUNTIME_DIR=runtime)
    keyring = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
                               stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               env=dict(env, HOME=home, XDG_DATA_HOME=home))
    atexit.register(stop, keyring)
    keyring.stdin.write(b"startup-bench")
    keyring.stdin.close()
    ask = ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
           "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"]
    for _ in range(100):
        if "boolean true" in subprocess.run(ask, env=env, capture_output=True, text=True).stdout:
            return env
        time.sleep(0.1)
    sys.exit("the Secret Service did not appear on the private bus")


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
