#!/usr/bin/env python3
"""Two kalvex-host runs on one root at the same time, started 0 to 30 ms
apart, 50 pairs of each kind; counts what each pair ended with. Not part of
CI: run it by hand on a built tree.

  scripts/two-runs.py BUILD_DIR [PAIRS]

- store: run A stores a new object into "Мои объекты/Опоры" from the
  explorer's import dialog while run B deletes that group. A change is lost
  when a run ended with status 0 and its work is not there: A's object in no
  existing group while the group is there, or a membership naming a group
  that no longer exists (the object lost to the next group made).
- save: runs A and B open one drawing, each places an I-beam at its own point
  and saves it. A change is lost when a run ended with status 0 and its
  I-beam is not in the drawing.
"""
import os
import random
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def host(build, root, script, *options):
    return subprocess.Popen([os.path.join(build, "bin", "kalvex-host"), "--root", root, "--script", script, *options],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def pair(first, second, delay):
    """Starts the two runs `delay` seconds apart, in a random order; their statuses and outputs."""
    order = [first, second] if random.random() < 0.5 else [second, first]
    runs = {}
    runs[id(order[0])] = order[0]()
    time.sleep(delay)
    runs[id(order[1])] = order[1]()
    out = []
    for f in (first, second):
        text, _ = runs[id(f)].communicate(timeout=120)
        out.append((runs[id(f)].returncode, text.decode("utf-8", "replace")))
    return out


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def rows(db, sql):
    with sqlite3.connect(db) as c:
        return c.execute(sql).fetchall()


# Two lines and an arc inside the import dialog's window, as a minimal R12 file.
LINES_DXF = "".join("%s\n" % v for v in (
    0, "SECTION", 2, "ENTITIES",
    0, "LINE", 8, 0, 10, 0, 20, 0, 11, 100, 21, 0,
    0, "LINE", 8, 0, 10, 0, 20, 0, 11, 0, 21, 60,
    0, "ARC", 8, 0, 10, 50, 20, 0, 40, 30, 50, 0, 51, 180,
    0, "ENDSEC", 0, "EOF"))


def stores(build, pairs):
    root = tempfile.mkdtemp(prefix="two-runs-store-")
    subprocess.run([os.path.join(SOURCE, "scripts", "install-dev-config.sh"), build, root], check=True,
                   stdout=subprocess.DEVNULL)
    user = os.path.join(root, "Data", "user.db")
    with sqlite3.connect(user) as c:
        top = c.execute("select ia from a718 where a1 = 'Мои объекты'").fetchone()[0]
        c.execute("insert into a718 (ia, ip, a1) values ((select max(ia) + 1 from a718), ?, 'Опоры')", (top,))
    pristine = user + ".pristine"
    shutil.copyfile(user, pristine)
    drawing = os.path.join(root, "lines.dxf")
    write(drawing, LINES_DXF)
    a_script, b_script = os.path.join(root, "a.scr"), os.path.join(root, "b.scr")
    write(a_script,
          "menu \"Kalvex/Обозреватель каталога\"\n"
          "dlg click 27000 \"Типовые решения\"\n"
          "dlg select 27131 \"Мои объекты/Опоры\"\n"
          "dlg click 27084\n"
          "W\n-10,-40\n140,70\n\n"
          "dlg select 23001 \"Мои объекты/Опоры\"\n"
          "dlg set 23008 \"Узел6\"\n"
          "dlg click 23010\n"
          "dlg ok\n")
    write(b_script,
          "menu \"Kalvex/Обозреватель каталога\"\n"
          "dlg click 27000 \"Типовые решения\"\n"
          "dlg select 27131 \"Мои объекты/Опоры\"\n"
          "dlg click 27083\n"
          "msg ok\n"
          "dlg cancel\n")
    counts = {}
    for _ in range(pairs):
        shutil.copyfile(pristine, user)
        (a_status, a_out), (b_status, b_out) = pair(lambda: host(build, root, a_script, "--open", drawing),
                                                    lambda: host(build, root, b_script), random.uniform(0, 0.030))
        group = rows(user, "select count(*) from a718 where a1 = 'Опоры'")[0][0]
        stored = rows(user, "select count(*) from a210 where a1 = 'Узел6'")[0][0]
        orphans = rows(user, "select count(*) from a220 where b0 < 1000000 and b0 <> 0"
                             " and b0 not in (select ia from a718)")[0][0]
        in_group = rows(user, "select count(*) from a220 join a718 on ia = b0 join a210 on a210.a0 = a220.a0"
                              " where a718.a1 = 'Опоры' and a210.a1 = 'Узел6'")[0][0]
        lost = orphans > 0 or (a_status == 0 and stored == 0) or (a_status == 0 and group == 1 and in_group == 0) \
            or (b_status == 0 and group == 1)
        key = "A %d (%s), B %d, group %s%s" % (
            a_status, "stored" if stored else "not stored", b_status, "kept" if group else "deleted",
            ", LOST" if lost else "")
        counts[key] = counts.get(key, 0) + 1
    shutil.rmtree(root)
    return counts


def saves(build, pairs):
    root = tempfile.mkdtemp(prefix="two-runs-save-")
    subprocess.run([os.path.join(SOURCE, "scripts", "install-dev-config.sh"), build, root], check=True,
                   stdout=subprocess.DEVNULL)
    x = os.path.join(root, "x.dxf")
    empty = os.path.join(root, "empty.scr")
    write(empty, "")
    subprocess.run([os.path.join(build, "bin", "kalvex-host"), "--root", root, "--script", empty, "--save", x],
                   check=True, stdout=subprocess.DEVNULL)
    pristine = x + ".pristine"
    shutil.copyfile(x, pristine)
    scripts = {}
    for run, point in (("a", "4123.5,0"), ("b", "8456.5,0")):
        scripts[run] = os.path.join(root, run + ".scr")
        write(scripts[run], "kxCom\nobj200\ndlg ok\n%s\n\n" % point)
    counts = {}
    for _ in range(pairs):
        shutil.copyfile(pristine, x)
        for name in os.listdir(root):
            if ".unsaved" in name:
                os.remove(os.path.join(root, name))
        (a_status, _), (b_status, _) = pair(lambda: host(build, root, scripts["a"], "--open", x, "--save", x),
                                            lambda: host(build, root, scripts["b"], "--open", x, "--save", x),
                                            random.uniform(0, 0.030))
        with open(x, encoding="cp1251", errors="replace") as f:
            text = f.read()
        kept = "".join(open(os.path.join(root, n), encoding="cp1251", errors="replace").read()
                       for n in os.listdir(root) if ".unsaved" in n)
        a_in, b_in = "4123.5" in text, "8456.5" in text
        lost = (a_status == 0 and not a_in) or (b_status == 0 and not b_in) or \
            (a_status != 0 and "4123.5" not in kept) or (b_status != 0 and "8456.5" not in kept)
        key = "A %d, B %d, X holds %s%s" % (a_status, b_status,
                                          "+".join(n for n, i in (("A", a_in), ("B", b_in)) if i) or "neither",
                                          ", LOST" if lost else "")
        counts[key] = counts.get(key, 0) + 1
    shutil.rmtree(root)
    return counts


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    for kind, run in (("store into a group deleted meanwhile", stores), ("two saves of one drawing", saves)):
        print("%s, %d pairs 0 to 30 ms apart:" % (kind, pairs))
        for key, n in sorted(run(build, pairs).items()):
            print("  %3d  %s" % (n, key))


if __name__ == "__main__":
    main()
