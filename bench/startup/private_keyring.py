"""A private session bus with an unlocked Secret Service for the start-up scripts (run, order_functions),
stopped when the script that started it ends."""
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
    env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address)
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
