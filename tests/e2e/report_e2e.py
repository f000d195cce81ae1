"""Helpers for whole runs of affilnet-report on the tables of real affilnet
runs: running both programs, cutting an export into parts, independent
computations of the networks (networkx, dbfread), and a headless Chromium
driven through its DevTools pipe.
"""
import base64
import csv
import hashlib
import io
import json
import os
import re
import select
import shutil
import subprocess
import tempfile
import time
import unittest
from decimal import ROUND_HALF_UP, Decimal

from dbfread import DBF

from affilnet_e2e import BIN, SHARED_WOS, run_plain

REPORT_BIN = os.environ.get("AFFILNET_REPORT_BIN", "")
CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"


# The files the report writes for runs without --period; with a thesaurus,
# several runs, --years or --max-institutions also institutions.net and
# finstitutions.net.
REPORT_OUTPUTS = {"report.html", "variants.txt", "country.net",
                  "fcountry.net", "pcountry.net", "pinstitutions.net",
                  "institutions.csv", "pairs.csv", "countries.csv",
                  "country-pairs.csv", "years.csv"}


def success_line(out, files):
    """The closing line on standard error for `files` files in `out`."""
    return ("affilnet-report: wrote report.html and %d more files to %s\n"
            % (files - 1, out)).encode()


def need_binaries():
    """Skips the calling test class when either binary is not at hand."""
    if not BIN or not os.path.exists(BIN):
        raise unittest.SkipTest("AFFILNET_BIN not set")
    if not REPORT_BIN or not os.path.exists(REPORT_BIN):
        raise unittest.SkipTest("AFFILNET_REPORT_BIN not set")


def make_run(directory, export_bytes=None):
    """Writes `export_bytes` (unless None: the data.txt there) as data.txt
    in `directory` (made if missing) and runs affilnet there without a
    terminal; fails unless it ends with status 0."""
    os.makedirs(directory, exist_ok=True)
    if export_bytes is not None:
        with open(os.path.join(directory, "data.txt"), "wb") as f:
            f.write(export_bytes)
    done = run_plain(directory, b"")
    if done.returncode != 0:
        raise AssertionError("affilnet in %s ended with %d: %s" % (
            directory, done.returncode, done.stderr.decode("latin-1")))
    return directory


def shared_export(name):
    with open(os.path.join(SHARED_WOS, name), "rb") as f:
        return f.read()


def report(args, cwd=None, timeout=300):
    """Runs affilnet-report with `args`; returns the CompletedProcess with
    text output."""
    return subprocess.run([REPORT_BIN] + list(args), cwd=cwd,
                          capture_output=True, timeout=timeout)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def report_data(out_dir):
    """The JSON data island of out_dir/report.html."""
    page = read(os.path.join(out_dir, "report.html")).decode("utf-8")
    match = re.search(r'<script type="application/json" id="affilnet-data">'
                      r"(.*?)</script>", page, re.S)
    return json.loads(match.group(1))


def csv_rows(path):
    """The rows of a CSV table of the report as dicts by its header, read
    as a spreadsheet reads it (UTF-8 with its byte-order mark, CR LF)."""
    with open(path, encoding="utf-8-sig", newline="") as f:
        data = f.read()
    if data.count("\n") != data.count("\r\n"):
        raise AssertionError("%s: a line end that is not CR LF" % path)
    return list(csv.DictReader(io.StringIO(data, newline="")))


# --- Cutting an export into parts --------------------------------------

SPLIT_TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                          "..", "..", "tools", "split_export.py")


def split_export(export_path, out_dir, parts):
    """Cuts the export with tools/split_export.py into `parts` padded parts
    under out_dir; returns the part directories (each with its data.txt)."""
    done = subprocess.run(["/usr/bin/python3", SPLIT_TOOL, export_path,
                           out_dir, "--parts", str(parts)],
                          capture_output=True, check=True)
    return done.stdout.decode().split()


# --- Independent computations ------------------------------------------

MILLION = Decimal("0.000001")


def add_share(millionths, n):
    """The fractional count after one more pair of a record with n
    addresses: the six-decimal value read back, plus 2/n^2 in double
    precision, rounded half up at the sixth decimal of the exact binary
    value."""
    total = millionths / 1e6 + 2.0 / (n * n)
    return int(Decimal(total).quantize(MILLION, rounding=ROUND_HALF_UP)
               * 1000000)


def fraction_text(millionths):
    return "%d.%06d" % (millionths // 1000000, millionths % 1000000)


def address_rows(work, table="cs.dbf"):
    """Rows of cs (or cs1) that take part in the network, in order, as
    dicts with bytes values."""
    rows = DBF(os.path.join(work, table), encoding="latin-1", lowernames=True)
    out = []
    for r in rows:
        if table == "cs.dbf" and r["csnr"] == 999:
            continue
        out.append({k: (v.encode("latin-1") if isinstance(v, str) else v)
                    for k, v in r.items()})
    return out


def groups(rows):
    """Records as lists of rows: consecutive rows with the same key."""
    out, last = [], None
    for r in rows:
        key = r["nr"].rstrip(b" ")
        if out and key == last:
            out[-1].append(r)
        else:
            out.append([r])
            last = key
    return out


def pajek_text(names, edges, fractional):
    """The bytes of a network file: names in vertex order (bytes), edges
    as (low, high, count, millionths) in file order."""
    lines = [b"*Vertices   %d" % len(names)]
    lines += [b'%d "%s"' % (i + 1, n) for i, n in enumerate(names)]
    lines.append(b"*Edges")
    for low, high, count, millionths in edges:
        if fractional and millionths == 0:
            continue
        value = fraction_text(millionths).encode() if fractional else \
            b"%d" % count
        lines.append(b"%d   %d   %s" % (low, high, value))
    return b"\r\n".join(lines) + b"\r\n"


def edge_key(low, high):
    return b"v%dv%d_" % (low, high)


US_STATES = set(b"AK AL AR AZ CA CO CT DC DE FL GA HI IA ID IL IN KS KY LA MA "
                b"MD ME MI MN MO MS MT NC ND NE NH NJ NM NV NY OH OK OR PA RI "
                b"SC SD TN TX UT VA VT WA WI WV WY".split())
COUNTRY_ALIASES = {
    b"TURKIYE": b"Turkey", b"T\xc3\x9cRKIYE": b"Turkey",
    b"T\xc3\xbcRKIYE": b"Turkey", b"T\xdcRKIYE": b"Turkey",
    b"T\xfcRKIYE": b"Turkey", b"TURKEY": b"Turkey",
    b"FED REP GER": b"Germany", b"WEST GERMANY": b"Germany",
    b"GERMANY": b"Germany", b"USA": b"USA", b"UNITED STATES": b"USA",
    b"UK": b"UK", b"UNITED KINGDOM": b"UK"}
UK_NATIONS = {b"ENGLAND", b"SCOTLAND", b"WALES", b"NORTH IRELAND",
              b"NORTHERN IRELAND"}


def country_merge(counts, uk_nations=False):
    """{name as in cs.dbf: merged name} for names with address counts
    `counts` (bytes: int): case and blanks do not count, the aliases and
    US state codes (with or without a ZIP code) merge, the UK nations are
    UK unless kept apart; a group without a fixed name shows its most
    frequent spelling (ties: the first in byte order)."""
    def key(name):
        folded = b" ".join(name.split()).upper()
        if re.fullmatch(rb"[A-Z]{2}( \d{5}(-\d{4})?)?", name) and \
                name[:2] in US_STATES:
            return b"USA", b"USA"
        if folded in UK_NATIONS and not uk_nations:
            return b"UK", b"UK"
        if folded in COUNTRY_ALIASES:
            shown = COUNTRY_ALIASES[folded]
            return shown.upper(), shown
        return folded, None
    groups = {}
    for name, n in counts.items():
        k, fixed = key(name)
        groups.setdefault(k, []).append((name, n, fixed))
    out = {}
    for members in groups.values():
        fixed = [f for _, _, f in members if f]
        shown = fixed[0] if fixed else sorted(
            members, key=lambda m: (-m[1], m[0]))[0][0]
        for name, _, _ in members:
            out[name] = shown
    return out


def country_network(runs, uk_nations=False):
    """The country network of the runs (directories, in order) from
    dbfread's reading of cs.dbf, the names merged (country_merge): (names,
    edges) as pajek_text takes them."""
    records = []
    for work in runs:
        records += [[r["country"].rstrip(b" ") for r in g]
                    for g in groups(address_rows(work))]
    counts = {}
    for rec in records:
        for c in rec:
            counts[c] = counts.get(c, 0) + 1
    merge = country_merge(counts, uk_nations)
    records = [[merge[c] for c in rec] for rec in records]
    names = sorted({c for rec in records for c in rec},
                   key=lambda c: c.ljust(80))
    number = {c: i + 1 for i, c in enumerate(names)}
    counts = {}
    for rec in records:
        n = len(rec)
        for i in range(n):
            for j in range(i + 1, n):
                a, b = sorted((number[rec[i]], number[rec[j]]))
                count, millionths = counts.get((a, b), (0, 0))
                counts[(a, b)] = (count + 1, add_share(millionths, n))
    edges = [(a, b, c, m) for (a, b), (c, m) in
             sorted(counts.items(), key=lambda kv: edge_key(*kv[0]))]
    return names, edges


def read_pajek_numbers(path):
    """(vertex count, {(low, high): value text}) of a network file, by
    vertex number."""
    data = read(path).decode("latin-1").split("\r\n")
    n = int(data[0].split()[1])
    edges = {}
    for line in data[n + 2:]:
        if line:
            a, b, w = line.split()
            edges[(int(a), int(b))] = w
    return n, edges


def words(work):
    """Institution names by vertex number (1-based list index - 1), from
    words.txt (80 columns, blank padded)."""
    lines = read(os.path.join(work, "words.txt")).split(b"\r\n")
    return [line[:80].rstrip(b" ") for line in lines if len(line) >= 80]


# --- Chromium ---------------------------------------------------------------

CHROMIUM_FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
    "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--hide-scrollbars",
    "--mute-audio", "--disable-extensions",
]


def chromium(args, timeout=120):
    """Runs headless Chromium once with a fresh profile."""
    profile = tempfile.mkdtemp(prefix="affilnet-chromium-")
    try:
        return subprocess.run(
            [CHROMIUM] + CHROMIUM_FLAGS + ["--user-data-dir=" + profile] +
            list(args), capture_output=True, timeout=timeout)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


class DevToolsPage:
    """Headless Chromium driven through --remote-debugging-pipe: opens one
    page and records every console message, uncaught exception, log entry,
    network request and JavaScript dialog."""

    WATCHED = ("Runtime.consoleAPICalled", "Runtime.exceptionThrown",
               "Log.entryAdded", "Network.requestWillBeSent",
               "Page.javascriptDialogOpening")

    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="affilnet-chromium-")
        to_chrome_r, self.to_chrome = os.pipe()
        self.from_chrome, from_chrome_w = os.pipe()
        # Chromium reads commands from fd 3 and writes replies to fd 4.
        high_r = os.dup2(to_chrome_r, 30)
        high_w = os.dup2(from_chrome_w, 31)

        def child_fds():
            os.dup2(30, 3)
            os.dup2(31, 4)

        self.process = subprocess.Popen(
            [CHROMIUM] + CHROMIUM_FLAGS + [
                "--user-data-dir=" + self.profile, "--remote-debugging-pipe",
                "about:blank"],
            preexec_fn=child_fds, close_fds=False, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        for fd in (to_chrome_r, from_chrome_w, high_r, high_w):
            os.close(fd)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.session = None

    def send(self, method, params=None, session=True, timeout=60):
        self.next_id += 1
        message = {"id": self.next_id, "method": method,
                   "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_chrome, json.dumps(message).encode() + b"\0")
        wanted = self.next_id
        reply = self.wait(lambda m: m.get("id") == wanted, timeout)
        if "error" in reply:
            raise AssertionError("%s failed: %s" % (method, reply["error"]))
        return reply.get("result", {})

    def wait(self, predicate, timeout=60):
        deadline = time.monotonic() + timeout
        while True:
            while b"\0" in self.buffer:
                raw, self.buffer = self.buffer.split(b"\0", 1)
                message = json.loads(raw)
                if message.get("method") in self.WATCHED:
                    self.events.append(message)
                if predicate(message):
                    return message
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("Chromium did not answer in time")
            ready, _, _ = select.select([self.from_chrome], [], [], left)
            if ready:
                data = os.read(self.from_chrome, 1 << 20)
                if not data:
                    raise AssertionError("Chromium closed the pipe")
                self.buffer += data

    def open(self, url):
        target = self.send("Target.createTarget", {"url": "about:blank"},
                           session=False)["targetId"]
        self.session = self.send("Target.attachToTarget",
                                 {"targetId": target, "flatten": True},
                                 session=False)["sessionId"]
        for domain in ("Runtime", "Log", "Network", "Page"):
            self.send(domain + ".enable")
        self.send("Page.navigate", {"url": url})
        self.wait(lambda m: m.get("method") == "Page.loadEventFired")

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate",
                           {"expression": expression, "returnByValue": True,
                            "awaitPromise": True})
        if "exceptionDetails" in result:
            raise AssertionError("script failed: %s" %
                                 result["exceptionDetails"])
        return result["result"].get("value")

    def close(self):
        try:
            self.send("Browser.close", session=False, timeout=10)
        except AssertionError:
            pass
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_chrome)
        os.close(self.from_chrome)
        shutil.rmtree(self.profile, ignore_errors=True)

    def problems(self, page_url):
        """Console errors and warnings, exceptions, error log entries,
        dialogs, and every request other than the page itself."""
        out = []
        for e in self.events:
            p = e["params"]
            method = e["method"]
            if method == "Runtime.consoleAPICalled":
                if p["type"] in ("error", "warning", "assert"):
                    out.append("console %s: %s" % (p["type"], p["args"]))
            elif method == "Runtime.exceptionThrown":
                out.append("exception: %s" % p["exceptionDetails"])
            elif method == "Log.entryAdded":
                if p["entry"]["level"] in ("error", "warning"):
                    out.append("log: %s" % p["entry"]["text"])
            elif method == "Network.requestWillBeSent":
                if p["request"]["url"] != page_url:
                    out.append("request: %s" % p["request"]["url"])
            elif method == "Page.javascriptDialogOpening":
                out.append("dialog: %s" % p["message"])
        return out


def csp_hash(text):
    return "sha256-" + base64.b64encode(
        hashlib.sha256(text.encode("utf-8")).digest()).decode()
