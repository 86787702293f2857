#!/usr/bin/python3
"""The catalog's speed side by side with its peers, in turns.

    bench/catalog/compare.py BUILD [--before OTHER_BUILD] [--rounds N] [--goals 1,2,...]

Each measure runs ours (BUILD), the same measure of another build when one is
given (--before, for figures before and after a change), and the peer, one
after another in every round (A B C A B C ...), and prints min, median and
max of each and the ratio of the medians, with the machine's load average
before and after. The benchmark programs report their own time (Google
Benchmark, one repetition per run); the peers time the same work in their
own process (Python's sqlite3, the sqlite3 shell's timer); whole processes
(the host placing objects against an ezdxf script, the setup program against
cp, the open with and without the graphics lines) are timed from start to
exit. Everything is made afresh in a scratch folder and removed after.

Run it with Debian's python3 (/usr/bin/python3): the peers are its packages
python3-ezdxf and sqlite3.

Goals: 1 placing N catalog objects through kalvex-host against an ezdxf script
that builds and saves the same blocks and inserts; 2 expanding a group of N
objects against Python's sqlite3 reading that group; 3 InsertGeoBlock and
GetGeometryBlock of N items against Python's sqlite3 writing (one transaction)
and reading the same rows; 4 the explorer's search against the plain LIKE scan
of the sqlite3 shell over the same 100,000 objects; 5 the setup program against
cp of the files it installs, each file and folder synced; 6 the graphics lines of 1,000,000 entities against
the open alone.
"""
import argparse
import json
import os
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))

SEARCH_TERMS = ["Двутавр 3571", "8239-89, поз. 50008", "beam ipe 12", "ригель р 7%-3", "ФС 1", "ж", "ор", "1", "гост"]


def load():
    return "%.1f/%.1f/%.1f" % os.getloadavg()


def gbench(build, program, name):
    """One run of one benchmark: its real time in ms and its counters."""
    out = subprocess.run([os.path.join(build, "bench", program), "--benchmark_filter=^%s$" % name,
                          "--benchmark_format=json", "--benchmark_repetitions=1"],
                         check=True, capture_output=True, text=True).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    if not runs:
        raise RuntimeError("%s: no run of %s" % (program, name))
    b = runs[0]
    if b.get("error_occurred"):
        raise RuntimeError("%s %s: %s" % (program, name, b.get("error_message")))
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["real_time"] * scale


def whole(command, env=None, cwd=None):
    """A whole process from start to exit, in ms."""
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, cwd=cwd)
    return (time.perf_counter() - start) * 1e3


def in_process(work):
    """The mean time of `work` in ms, as Google Benchmark takes ours: after one
    call to warm up, repeated for at least half a second."""
    work()
    calls, start = 0, time.perf_counter()
    while True:
        work()
        calls += 1
        elapsed = time.perf_counter() - start
        if elapsed >= 0.5:
            return elapsed / calls * 1e3


def once(work):
    start = time.perf_counter()
    work()
    return (time.perf_counter() - start) * 1e3


class Table:
    def __init__(self):
        self.rows = []

    def measure(self, title, contenders, rounds):
        """contenders: [(label, callable returning ms)], run in turns."""
        times = {label: [] for label, _ in contenders}
        before = load()
        for _ in range(rounds):
            for label, run in contenders:
                times[label].append(run())
        after = load()
        peer = statistics.median(times[contenders[-1][0]])
        for label, _ in contenders:
            t = times[label]
            median = statistics.median(t)
            self.rows.append((title, label, min(t), median, max(t), median / peer if peer else float("nan"),
                              before + " → " + after))
            print("%-44s %-22s min %9.1f  median %9.1f  max %9.1f ms  ×%.2f  load %s → %s" %
                  (title, label, min(t), median, max(t), median / peer, before, after), flush=True)

    def markdown(self):
        lines = ["| measure | who | min ms | median ms | max ms | median / peer | load 1/5/15 min |",
                 "|---|---|---|---|---|---|---|"]
        for title, label, lo, median, hi, ratio, loads in self.rows:
            lines.append("| %s | %s | %.1f | %.1f | %.1f | %.2f | %s |" % (title, label, lo, median, hi, ratio, loads))
        return "\n".join(lines)


def builds(args):
    out = [("ours", args.build)]
    if args.before:
        out.insert(0, ("before", args.before))
    return out


# ---- goal 2: a group of N objects ----

def python_reads_group(path, group):
    def work():
        con = sqlite3.connect(path)
        con.execute("SELECT [a210].a0, a1, a2, a3 FROM a210, a220 WHERE [a210].a0 = [a220].a0 AND [a220].b0 = ?",
                    (group,)).fetchall()
        con.close()
    return lambda: in_process(work)


def goal2(args, table, scratch):
    for n in (10000, 100000):
        path = os.path.join(scratch, "group-%d.db" % n)
        subprocess.run([os.path.join(args.build, "bin", "kvx_make_catalog"), os.path.join(args.build, "data", "arm.db"),
                        path, str(n), "2"], check=True)
        peer = ("Python sqlite3", python_reads_group(path, 1002))
        for bench in ("BM_ExpandGroup", "BM_ExpandParentOfGroup", "BM_PropertiesObjectList"):
            table.measure("2: %s, N = %d" % (bench, n),
                          [(label, (lambda b=b, bench=bench: gbench(b, "explorer_bench", "%s/%d" % (bench, n))))
                           for label, b in builds(args)] + [peer], args.rounds)


# ---- goal 3: the geometry of N items ----

def geometry_rows(n, base):
    """The rows InsertGeoBlock stores for a view of n lines through n + 1 nodes
    (bench/catalog/catalog_bench.cpp, LinesBlock), keys above `base`."""
    obj, size, view = base, base + 1, base + 2
    rows = {
        "a210 (a0, a1, a2)": [(obj, "Линии", "")],
        "a220 (a0, b0)": [(obj, 3)],
        "a192 (s0, a0, a01, a1)": [(size, obj, 1, "N=%d" % n)],
        "a5720 (o0, s0, kg0)": [(view, size, 1)],
        "a1916 (sp0, sp01, ki0, sp1, sp2, sp3, spa, spd, spl, sps, spo, spx, spxo)":
            [(base + 3, view, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0), (base + 4, view, 4, 1000, 0, 0, 1, 3, 7, 9, 0, 2, 1)],
        "a0716 (pp0, pp01, sp0, pp1, pp2, pp3, spd, spxo)":
            [(base + 5 + i, view, base + 3 + i % 2, i, i % 7, 0, 0, 1 + i % 2) for i in range(n + 1)],
        "a0920 (it0, it01, kt0, itx, itc, itl, itw)":
            [(base + 6 + n + i, view, 3, 0, 256, "default", -1) for i in range(n)],
        "a2907 (r0, r1, r3)": [r for i in range(n) for r in ((base + 6 + n + i, base + 5 + i, 1),
                                                               (base + 6 + n + i, base + 6 + i, 2))],
    }
    return rows, view


def python_writes_geometry(args, scratch, n):
    seed = os.path.join(args.build, "data", "arm.db")
    path = os.path.join(scratch, "geometry-peer.db")

    def run():
        shutil.copyfile(seed, path)
        con = sqlite3.connect(path)
        base = con.execute("SELECT max(a0) FROM a210").fetchone()[0] + 100000
        rows, _ = geometry_rows(n, base)

        def work():
            with con:
                for table, values in rows.items():
                    marks = ", ".join("?" * len(values[0]))
                    con.executemany("INSERT INTO %s VALUES (%s)" % (table, marks), values)
        took = once(work)
        con.close()
        return took
    return run


def python_reads_geometry(args, scratch, n):
    seed = os.path.join(args.build, "data", "arm.db")
    path = os.path.join(scratch, "geometry-read.db")
    shutil.copyfile(seed, path)
    con = sqlite3.connect(path)
    base = con.execute("SELECT max(a0) FROM a210").fetchone()[0] + 100000
    rows, view = geometry_rows(n, base)
    with con:
        for table, values in rows.items():
            con.executemany("INSERT INTO %s VALUES (%s)" % (table, ", ".join("?" * len(values[0]))), values)
    con.close()

    def work():
        c = sqlite3.connect(path)
        with c:
            c.execute("SELECT * FROM a1916 WHERE sp01 = ?", (view,)).fetchall()
            c.execute("SELECT * FROM a0716 WHERE pp01 = ?", (view,)).fetchall()
            c.execute("SELECT a0920.*, a2907.r1, a2907.r3 FROM a0920 LEFT JOIN a2907 ON a2907.r0 = a0920.it0"
                      " WHERE a0920.it01 = ? ORDER BY a0920.it0, a2907.r3", (view,)).fetchall()
        c.close()
    return lambda: in_process(work)


def goal3(args, table, scratch):
    for n in (1000, 10000, 100000):
        table.measure("3: InsertGeoBlock, N = %d" % n,
                      [(label, (lambda b=b: gbench(b, "catalog_bench", "BM_InsertGeoBlock/%d/iterations:1" % n)))
                       for label, b in builds(args)] + [("Python sqlite3", python_writes_geometry(args, scratch, n))],
                      args.rounds)
        table.measure("3: GetGeometryBlock, N = %d" % n,
                      [(label, (lambda b=b: gbench(b, "catalog_bench", "BM_GetGeometryBlock/%d" % n)))
                       for label, b in builds(args)] + [("Python sqlite3", python_reads_geometry(args, scratch, n))],
                      args.rounds)


# ---- goal 4: search ----

def shell_scan(path, term):
    like = "%" + term + "%"
    query = "SELECT a0, a1 FROM a210 WHERE a1 LIKE '%s' OR a2 LIKE '%s';\n" % (like.replace("'", "''"),
                                                                              like.replace("'", "''"))
    # The first run warms up; the mean of the others, as for ours.
    sql = ".timer on\n" + query * 6

    def run():
        out = subprocess.run(["sqlite3", "-batch", path], input=sql, check=True, capture_output=True,
                             text=True).stdout
        times = [float(line.split()[3]) * 1e3 for line in out.splitlines() if line.startswith("Run Time: real ")]
        if len(times) < 2:
            raise RuntimeError("the sqlite3 shell printed no time")
        return statistics.mean(times[1:])
    return run


def goal4(args, table, scratch):
    path = os.path.join(scratch, "catalog-100k.db")
    subprocess.run([os.path.join(args.build, "bin", "kvx_make_catalog"), os.path.join(args.build, "data", "arm.db"),
                    path, "100000", "1000"], check=True)
    for i, term in enumerate(SEARCH_TERMS):
        table.measure("4: search \"%s\"" % term,
                      [(label, (lambda b=b, i=i: gbench(b, "catalog_bench", "BM_SearchExport/%d" % i)))
                       for label, b in builds(args)] + [("sqlite3 shell LIKE", shell_scan(path, term))],
                      args.rounds)


# ---- goal 1: placing catalog objects ----

PLACE = """menu "Kalvex/Обозреватель каталога"
dlg select 27020 "Металлические конструкции/Двутавры/Двутавр"
dlg ok
dlg select 27093 "№20"
dlg ok
%d,0
%d,0
"""


def configured_root(build, scratch, name):
    root = os.path.join(scratch, name)
    subprocess.run([os.path.join(SOURCE, "scripts", "install-dev-config.sh"), build, root], check=True,
                   stdout=subprocess.DEVNULL)
    return root


EZDXF_PEER = r'''
import json, sys, ezdxf
shape = json.load(open(sys.argv[1]))
doc = ezdxf.new("R2000")
msp = doc.modelspace()
for i in range(int(sys.argv[2])):
    block = doc.blocks.new(name="OBJ%d" % i)
    for kind, points, closed in shape:
        if kind == "LINE":
            block.add_line(points[0], points[1])
        elif kind == "POLYLINE":
            block.add_polyline2d(points, close=closed)
        else:
            block.add_lwpolyline(points, close=closed)
    msp.add_blockref(block.name, (420 * i, 0))
doc.saveas(sys.argv[3])
'''


def goal1(args, table, scratch):
    import ezdxf  # the peer's library: Debian's python3-ezdxf
    for n in (1, 10, 30, 100, 300):
        script = os.path.join(scratch, "place-%d.scr" % n)
        with open(script, "w") as f:
            f.write("".join(PLACE % (420 * i, 420 * i + 1000) for i in range(n)))
        contenders = []
        for label, b in builds(args):
            root = configured_root(b, scratch, "root-%s-%d" % (label, n))
            out = os.path.join(scratch, "placed-%s.dxf" % label)
            contenders.append((label, (lambda b=b, root=root, out=out: whole(
                [os.path.join(b, "bin", "kalvex-host"), "--root", root, "--script", script, "--save", out]))))
        # The peer builds the blocks our placement saved (one per object), with
        # the entities of the first, read once.
        contenders[-1][1]()
        saved = ezdxf.readfile(os.path.join(scratch, "placed-ours.dxf"))
        blocks = [b for b in saved.blocks if b.name.upper().startswith("OBJ")]
        inserts = len(saved.modelspace().query("INSERT"))
        if len(blocks) != n or inserts != n:
            raise RuntimeError("placing %d objects made %d blocks and %d inserts" % (n, len(blocks), inserts))
        shape = []
        for e in blocks[0]:
            if e.dxftype() == "LINE":
                shape.append(("LINE", [list(e.dxf.start)[:2], list(e.dxf.end)[:2]], False))
            elif e.dxftype() == "POLYLINE":
                shape.append(("POLYLINE", [list(v.dxf.location)[:2] for v in e.vertices], e.is_closed))
            elif e.dxftype() == "LWPOLYLINE":
                shape.append(("LWPOLYLINE", [list(p)[:2] for p in e.get_points("xy")], e.closed))
        shape_file = os.path.join(scratch, "shape.json")
        with open(shape_file, "w") as f:
            json.dump(shape, f)
        peer_script = os.path.join(scratch, "peer.py")
        with open(peer_script, "w") as f:
            f.write(EZDXF_PEER)
        contenders.append(("ezdxf script", lambda: whole(
            [sys.executable, peer_script, shape_file, str(n), os.path.join(scratch, "peer.dxf")])))
        table.measure("1: place %d catalog object%s, each its block" % (n, "s" if n > 1 else ""), contenders,
                      args.rounds)


# ---- goal 5: the setup ----

def goal5(args, table, scratch):
    contenders = []
    for label, b in builds(args):
        product = os.path.join(scratch, "product-" + label)
        subprocess.run(["cmake", "--install", b, "--prefix", product], check=True, stdout=subprocess.DEVNULL)

        def run(product=product, label=label):
            root = os.path.join(scratch, "setup-root-" + label)
            shutil.rmtree(root, ignore_errors=True)
            os.makedirs(root)
            host = os.path.join(product, "bin", "kalvex-host")
            subprocess.run([host, "--root", root, "--stage-install", product], check=True, stdout=subprocess.DEVNULL)
            subprocess.run([host, "--root", root, "--script", "/dev/null"], check=True, stdout=subprocess.DEVNULL)
            return whole([os.path.join(product, "bin", "harlen"), "--root", root, "--script",
                          os.path.join(SOURCE, "scripts", "demo", "setup.scr")])
        contenders.append((label, run))
    product = os.path.join(scratch, "product-ours")

    # The setup syncs what it writes: the files copied are synced too, each
    # file and folder, as whole processes. Aim: the setup within 1.5 times.
    def copy():
        target = os.path.join(scratch, "copied")
        shutil.rmtree(target, ignore_errors=True)
        os.makedirs(target)
        return whole(["sh", "-c", 'cp -r "$@" && find "$0" -exec sync {} +', target,
                      os.path.join(product, "DataRO"), os.path.join(product, "DrawSpace"),
                      os.path.join(product, "KvxExMenu.mns"), target])
    contenders.append(("cp of the files, synced", copy))
    table.measure("5: setup program", contenders, args.rounds)


# ---- goal 6: graphics lines ----

def goal6(args, table, scratch):
    drawing = os.path.join(scratch, "drawing-1000000.dxf")
    subprocess.run([sys.executable, os.path.join(SOURCE, "bench", "host", "make_drawing.py"), "1000000", drawing],
                   check=True)
    root = os.path.join(scratch, "graphics-root")
    os.makedirs(root, exist_ok=True)
    contenders = []
    for label, b in builds(args):
        host = os.path.join(b, "bin", "kalvex-host")
        out = os.path.join(scratch, "graphics-%s.jsonl" % label)
        contenders.append(("%s: open + graphics" % label, (lambda host=host, out=out: whole(
            [host, "--root", root, "--open", drawing, "--script", "/dev/null", "--graphics", out]))))
    host = os.path.join(args.build, "bin", "kalvex-host")
    contenders.append(("open alone", lambda: whole([host, "--root", root, "--open", drawing, "--script", "/dev/null"])))
    table.measure("6: graphics lines of 1,000,000 entities", contenders, args.rounds)
    for label, b in builds(args):
        table.measure("6: benchmark, %s" % label,
                      [("graphics lines", lambda b=b: gbench(b, "host_dxf_file_bench",
                                                            "BM_GraphicsLinesOfFreshDrawing/1000000/real_time")),
                       ("open", lambda b=b: gbench(b, "host_dxf_file_bench", "BM_OpenFileOfAnotherProgram/1000000"))],
                      max(1, args.rounds // 2))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--before")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--goals", default="1,2,3,4,5,6")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    args.before = os.path.abspath(args.before) if args.before else None
    table = Table()
    goals = {"1": goal1, "2": goal2, "3": goal3, "4": goal4, "5": goal5, "6": goal6}
    print("cores %d, load %s" % (os.cpu_count(), load()), flush=True)
    scratch = tempfile.mkdtemp(prefix="kvx-compare-")
    try:
        for goal in args.goals.split(","):
            goals[goal.strip()](args, table, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print()
    print(table.markdown())


if __name__ == "__main__":
    main()
