#!/usr/bin/env python3
"""Two kalvex-host runs on one root at the same time, started 0 to 30 ms
apart in a random order, 50 pairs of each kind; counts what each pair ended
with. Not part of CI: run it by hand on a built tree.

  scripts/two-runs.py BUILD_DIR [PAIRS] [KIND]

KIND, when given, runs only the kinds whose title holds it.

A change is LOST when a run ended with status 0 and its work is not there,
unless the other run told its user that it deleted it; and whenever a run
acted on a row it never showed, or left an object in no group.

- store: run A stores a new object into "Мои объекты/Опоры" from the
  explorer's import dialog while run B deletes that group. B deletes A's
  object legitimately when its question counted it (A stored first) or its
  box named it (A stored while the question was open). Lost: A's object gone
  with nothing of it told, in no group, or a membership naming a group that
  no longer exists (the object lost to the next group made).
- save: runs A and B open one drawing, each places an I-beam at its own point
  and saves it. Lost: a run ended with status 0 and its I-beam is not in the
  drawing (or, failed, not in the drawing it saved instead).

The next kinds start from "Узел5" stored in "Опоры". Run B deletes it and
stores "Новый" into "Другая" (or, for the group store, deletes "Опоры" and
makes the group "Новая"), while run A
- object deletion: deletes "Узел5" from the explorer's tree;
- group deletion: deletes "Опоры", whose question counts "Узел5";
- view store: stores a new size of "Узел5" from the import dialog;
- group store: stores a new object "Узел7" into "Опоры";
- edit: double-clicks "Узел5" placed in a drawing and confirms the dialog.
Lost: anything of A's step in B's new object or group ("Новый" changed or
gone, "Новая" holding an object, the edited drawing naming "Новый"), B's work
gone with status 0, or an object in no group.

The last kinds act on one row at once from both runs; a run that ended with
status 0 must find its step in the base (or one the other run made after
it, having been shown it), a run that failed must have written nothing, and
no row may take a key another row had:
- layers: A deletes "Железобетон" from the settings' list of the objects
  base; B deletes it there, adds "Чужой" and ties the I-beam to "Чужой" as
  the layer book's default. Lost: "Чужой" or its link gone with B's status
  0, "Чужой" under the key "Железобетон" had.
- symbols' layers: the same in the settings' list of the base of settings
  and symbols: A deletes "Оси", the largest code; B deletes it there, adds
  "Чужой" and ties the level mark to "Чужой" in its properties. Lost:
  "Чужой" or its link gone with B's status 0, "Чужой" under the code "Оси"
  had.
- parameters: both show "Длина" = 10 and "Ширина" = 20 of "Узел5" in the
  import dialog (mode 1); A sets the second row to 99, B deletes that row and
  adds "Масса" = 5. Lost: "Масса" under the key of "Ширина", B's rows not as
  B stored them with status 0, a 99 written by a run that failed, or none
  left by A's status 0 while B did not take the row after.
- group renames: A renames "Опоры" to "A-name", B to "B-name". Lost: a run
  with status 0 whose name is not the group's.
- view replaces: both replace the front view of "Узел5", A with the two
  lines and the arc, B with the two lines alone, and answer Yes. Lost: the
  view holding neither's geometry, or the geometry of a run that failed
  while the other one failed too.
- favourites: A and B add "Швеллер" to the favourites; or A adds it while
  another program holds the objects base for 0 to 400 ms. Lost: the object a
  favourite twice, or not one after a run ended with status 0, or one after
  every step failed.
- subtree: A deletes "Опоры" (its question counts "Узел5") while B adds the
  group "B-sub" under it. A's deletion takes "B-sub" only when its question
  read it (B first). Lost: an object in no group, a membership naming no
  group, A's status 0 with "Опоры" there, A's status 1 with anything of it
  gone, or B's status 0 with "B-sub" gone while "Опоры" stays.
- filed under a rename: A adds a group under its node "Опоры" while B
  renames "Опоры" to "B-name". A's group lands under "B-name" only when A
  made it first. Lost: A's status 0 and no new group, A's status 1 and a new
  group made, or B's status 0 and the group not named "B-name".
- layer links: A and B open the I-beam's properties (their layer lists show
  the layer it is tied to), choose "Оформление" (A) or "Железобетон" (B) in
  the layer book and store it as the object's default. Lost: the link not
  that of the one run that ended with status 0 (or not the shipped one when
  both failed), or, both with status 0, the later one's link while its
  dialog did not show it the earlier one's.
"""
import os
import random
import re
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


def rows(db, sql, values=()):
    with sqlite3.connect(db) as c:
        return c.execute(sql, values).fetchall()


# Two lines and an arc inside the import dialog's window, as a minimal R12 file.
LINES_DXF = "".join("%s\n" % v for v in (
    0, "SECTION", 2, "ENTITIES",
    0, "LINE", 8, 0, 10, 0, 20, 0, 11, 100, 21, 0,
    0, "LINE", 8, 0, 10, 0, 20, 0, 11, 0, 21, 60,
    0, "ARC", 8, 0, 10, 50, 20, 0, 40, 30, 50, 0, 51, 180,
    0, "ENDSEC", 0, "EOF"))

# The two lines alone: an object stored from them stands on its insertion
# point, where the edit's double-click finds it.
TWO_LINES_DXF = "".join("%s\n" % v for v in (
    0, "SECTION", 2, "ENTITIES",
    0, "LINE", 8, 0, 10, 0, 20, 0, 11, 100, 21, 0,
    0, "LINE", 8, 0, 10, 0, 20, 0, 11, 0, 21, 60,
    0, "ENDSEC", 0, "EOF"))


def make_root(build, kind, groups):
    """A configuration root of the build with the groups under "Мои объекты"; it and its user base."""
    root = tempfile.mkdtemp(prefix="two-runs-%s-" % kind)
    subprocess.run([os.path.join(SOURCE, "scripts", "install-dev-config.sh"), build, root], check=True,
                   stdout=subprocess.DEVNULL)
    user = os.path.join(root, "Data", "user.db")
    with sqlite3.connect(user) as c:
        top = c.execute("select ia from a718 where a1 = 'Мои объекты'").fetchone()[0]
        for name in groups:
            c.execute("insert into a718 (ia, ip, a1) values ((select max(ia) + 1 from a718), ?, ?)", (top, name))
    return root, user


def stores(build, pairs):
    root, user = make_root(build, "store", ["Опоры"])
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
        # B told its user of A's object: its question counted it, or its box
        # named it as come meanwhile.
        told = "в ее подгруппах: 1." in b_out or "«Узел6»" in b_out
        lost = orphans > 0 or in_no_group(user) > 0 or (a_status == 0 and stored == 0 and not told) \
            or (a_status == 0 and group == 1 and in_group == 0) or (b_status == 0 and group == 1)
        key = "A %d (%s), B %d, group %s%s%s" % (
            a_status, "stored" if stored else "not stored", b_status, "kept" if group else "deleted",
            ", deleted by B as told" if a_status == 0 and not stored and told else "", ", LOST" if lost else "")
        counts[key] = counts.get(key, 0) + 1
    shutil.rmtree(root)
    return counts


def in_no_group(user):
    """Objects of the base that neither a group nor the top level holds."""
    return rows(user, "select count(*) from a210 where a0 not in"
                      " (select a0 from a220 where b0 = 0 or b0 in (select ia from a718))")[0][0]


EXPLORER = "menu \"Kalvex/Обозреватель каталога\"\ndlg click 27000 \"Типовые решения\"\n"


def store_object(group, name):
    """The drawing's window stored as a new object of the group through the explorer's "Объект+"."""
    return (EXPLORER + "dlg select 27131 \"%s\"\ndlg click 27084\nW\n-10,-40\n140,70\n\n"
            "dlg select 23001 \"%s\"\ndlg set 23008 \"%s\"\ndlg click 23010\ndlg ok\n" % (group, group, name))


REPLACE = (EXPLORER + "dlg select 27131 \"Мои объекты/Опоры/Узел5\"\ndlg click 27085\nmsg ok\ndlg cancel\n"
           + store_object("Мои объекты/Другая", "Новый"))

STALE_ROADS = {
    "object deletion": (EXPLORER + "dlg select 27131 \"Мои объекты/Опоры/Узел5\"\ndlg click 27085\nmsg ok\n"
                        "dlg cancel\n", REPLACE, []),
    "group deletion": (EXPLORER + "dlg select 27131 \"Мои объекты/Опоры\"\ndlg click 27083\nmsg ok\ndlg cancel\n",
                       REPLACE, []),
    "view store": (EXPLORER + "dlg select 27131 \"Мои объекты/Опоры\"\ndlg click 27084\nW\n-10,-40\n140,70\n\n"
                   "dlg select 23006 1\ndlg select 23001 \"Мои объекты/Опоры/Узел5\"\ndlg click 23012\ndlg ok\n",
                   REPLACE, []),
    "group store": (store_object("Мои объекты/Опоры", "Узел7"),
                    EXPLORER + "dlg select 27131 \"Мои объекты/Опоры\"\ndlg click 27083\nmsg ok\n"
                    "dlg select 27131 \"Мои объекты\"\ndlg click 27082\ndlg set 27131 \"Новая\"\n"
                    "dlg key 27131 return\ndlg cancel\n", []),
    "edit": ("dblclick 300,0\ndlg ok\n", REPLACE, ["edit"]),
}


def stale_steps(build, pairs, road):
    """Run A acts on "Узел5" as it showed it while run B replaces it."""
    a_lines, b_lines, needs = STALE_ROADS[road]
    root, user = make_root(build, "stale", ["Опоры", "Другая"])
    drawing = os.path.join(root, "lines.dxf")
    write(drawing, TWO_LINES_DXF)
    setup = os.path.join(root, "setup.scr")
    placed = os.path.join(root, "placed.dxf")
    write(setup, store_object("Мои объекты/Опоры", "Узел5") +
          (EXPLORER + "dlg select 27131 \"Мои объекты/Опоры/Узел5\"\ndlg ok\ndlg ok\n300,0\n90\n"
           if "edit" in needs else ""))
    subprocess.run([os.path.join(build, "bin", "kalvex-host"), "--root", root, "--script", setup, "--open", drawing,
                    "--save", placed], check=True, stdout=subprocess.DEVNULL)
    shown = rows(user, "select a0 from a210 where a1 = 'Узел5'")[0][0]
    pristine = user + ".pristine"
    shutil.copyfile(user, pristine)
    a_script, b_script = os.path.join(root, "a.scr"), os.path.join(root, "b.scr")
    write(a_script, a_lines)
    write(b_script, b_lines)
    edited = os.path.join(root, "edited.dxf")
    a_options = ["--open", placed, "--save", edited] if "edit" in needs else ["--open", drawing]
    counts = {}
    for _ in range(pairs):
        shutil.copyfile(pristine, user)
        if os.path.exists(edited):
            os.remove(edited)
        (a_status, a_out), (b_status, b_out) = pair(lambda: host(build, root, a_script, *a_options),
                                                    lambda: host(build, root, b_script, "--open", drawing),
                                                    random.uniform(0, 0.030))
        new = rows(user, "select a0 from a210 where a1 = 'Новый'")
        new_sizes = rows(user, "select count(*) from a192 join a210 using (a0) where a210.a1 = 'Новый'")[0][0]
        new_group = rows(user, "select count(*) from a220 join a718 on b0 = ia where a718.a1 = 'Новая'")[0][0]
        kept = rows(user, "select count(*) from a210 where a0 = ?", (shown,))[0][0]
        lost = in_no_group(user) > 0 or new_group > 0 or (new and new[0][0] == shown)
        if road != "group store":
            lost = lost or (b_status == 0 and (not new or new_sizes != 1))
        else:
            # A's object goes with the group only when B's question counted it or B's box named it.
            told = "в ее подгруппах: 2." in b_out or "«Узел7»" in b_out
            lost = lost or (a_status == 0 and rows(user, "select count(*) from a210 where a1 = 'Узел7'")[0][0] == 0
                            and not told)
        if road == "edit" and new and os.path.exists(edited):
            with open(edited, encoding="cp1251", errors="replace") as f:
                marks = re.findall(r"^\s*1071\s*\n\s*(-?\d+)\s*$", f.read(), re.M)
            lost = lost or str(new[0][0] + 0xFFFFFF) in marks
        key = "A %d, B %d, %s %s%s" % (a_status, b_status, "Узел5", "kept" if kept else "deleted",
                                       ", LOST" if lost else "")
        counts[key] = counts.get(key, 0) + 1
    shutil.rmtree(root)
    return counts


def saves(build, pairs):
    root, _ = make_root(build, "save", [])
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


def one_root(build, kind):
    """A root with "Узел5" stored into "Опоры"; the root, its objects and user bases and the drawing."""
    root, user = make_root(build, kind, ["Опоры", "Другая"])
    drawing = os.path.join(root, "lines.dxf")
    write(drawing, LINES_DXF)
    setup = os.path.join(root, "setup.scr")
    write(setup, store_object("Мои объекты/Опоры", "Узел5"))
    subprocess.run([os.path.join(build, "bin", "kalvex-host"), "--root", root, "--script", setup, "--open", drawing],
                   check=True, stdout=subprocess.DEVNULL)
    return root, os.path.join(root, "Data", "arm.db"), user, drawing


def repeated(pairs, base, one):
    """one() `pairs` times, each on the base as it was first; what each said (a key and
    whether it lost a change), counted."""
    pristine = base + ".pristine"
    shutil.copyfile(base, pristine)
    counts = {}
    for _ in range(pairs):
        shutil.copyfile(pristine, base)
        key, lost = one()
        key += ", LOST" if lost else ""
        counts[key] = counts.get(key, 0) + 1
    return counts


def both(build, root, drawing, a_lines, b_lines):
    """Runs A and B once on the root, 0 to 30 ms apart; their statuses."""
    a_script, b_script = os.path.join(root, "a.scr"), os.path.join(root, "b.scr")
    write(a_script, a_lines)
    write(b_script, b_lines)
    (a_status, _), (b_status, _) = pair(lambda: host(build, root, a_script, "--open", drawing),
                                        lambda: host(build, root, b_script, "--open", drawing),
                                        random.uniform(0, 0.030))
    return a_status, b_status


# Each list of layers: its base, its entry in the settings, the layer both
# runs delete, the table with its key and name columns, the lines with which
# B ties an object to "Чужой" and the count of objects tied to it.
LAYER_ROADS = {
    # The I-beam tied as the explorer's layer book's default.
    "objects": ("arm.db", "Справочник слоев для объектов из базы данных", "Железобетон", "k212", "kt0", "kt1",
                "kxCom\nobj200\ndlg click 27096\ndlg select 27110 \"Чужой\"\ndlg check 27155\ndlg ok\n"
                "dlg ok\n0,0\n10,0\n",
                "select count(*) from a222 join k212 on r1 = kt0 where kt1 = 'Чужой'"),
    # The level mark tied in its properties.
    "symbols": ("gbases.db", "Справочник слоев для обозначений", "Оси", "rnLayer", "lrCode", "lrName",
                "nclm\ndlg click 12040\ndlg click 12112 1\ndlg select 12104 6\ndlg select 12013 \"Чужой\"\n"
                "dlg ok\ndlg cancel\n",
                "select count(*) from defsTraits join rnLayer on objLrn = lrCode"
                " where objID = 301 and lrName = 'Чужой'"),
}


def layers(build, pairs, road):
    base_file, entry, layer, table, key, name, tie, tied_count = LAYER_ROADS[road]
    root, _, _, drawing = one_root(build, "layers")
    base = os.path.join(root, "Data", base_file)
    shown = ("menu \"Kalvex/Настройка\"\ndlg select 12007 \"Справочник наименований слоев по умолчанию/%s\"\n"
             "dlg select 12012 \"%s\"\n" % (entry, layer))
    code = rows(base, "select %s from %s where %s = ?" % (key, table, name), (layer,))[0][0]
    a_lines = shown + "dlg click 12011\ndlg click 8\n"
    b_lines = shown + "dlg click 12011\ndlg click 12010\ndlg set 12019 \"Чужой\"\ndlg ok\ndlg click 8\n" + tie

    def one():
        a_status, b_status = both(build, root, drawing, a_lines, b_lines)
        other = rows(base, "select %s from %s where %s = 'Чужой'" % (key, table, name))
        tied = rows(base, tied_count)[0][0]
        kept = rows(base, "select count(*) from %s where %s = ?" % (table, name), (layer,))[0][0]
        lost = (other and other[0][0] == code) or (b_status == 0 and (not other or tied != 1)) or \
            (a_status == 0 and kept)
        return "A %d, B %d, %s %s, %s" % (a_status, b_status, layer, "kept" if kept else "deleted",
                                          "Чужой tied" if tied else "no Чужой"), lost
    counts = repeated(pairs, base, one)
    shutil.rmtree(root)
    return counts


def import_into_node(view):
    return (EXPLORER + "dlg select 27131 \"Мои объекты/Опоры\"\ndlg click 27084\nW\n-10,-40\n140,70\n\n"
            "dlg select 23006 1\ndlg select 23001 \"Мои объекты/Опоры/Узел5\"\ndlg click %s\n" % view)


def parameters(build, pairs):
    root, _, user, drawing = one_root(build, "parameters")
    with sqlite3.connect(user) as c:
        node, size = c.execute("select a0, s0 from a192 join a210 using (a0) where a210.a1 = 'Узел5'").fetchone()
        c.execute("insert into a196 (p0, p1) values (1, ?), (2, ?)", (node, node))
        c.execute("insert into a622 (p0, p12) values (1, 'Длина'), (2, 'Ширина')")
        c.execute("insert into a296t (r0, r1, p22) values (?, 1, '10'), (?, 2, '20')", (size, size))
    a_lines = import_into_node("23012") + "dlg dblclick 23029 1 1\ndlg set 23037 \"99\"\ndlg ok\n"
    b_lines = (import_into_node("23011") + "dlg select 23029 1\ndlg click 23033\ndlg click 23032\n"
               "dlg dblclick 23029 1 0\ndlg set 23037 \"Масса\"\ndlg dblclick 23029 1 1\ndlg set 23037 \"5\"\n"
               "dlg ok\n")

    def one():
        a_status, b_status = both(build, root, drawing, a_lines, b_lines)
        params = dict((name, (key, value)) for key, name, value in rows(
            user, "select a196.p0, p12, p22 from a196 join a622 using (p0) left join a296t on r1 = a196.p0 and r0 = ?"
                  " where p1 = ?", (size, node)))
        nineties = sum(1 for _, value in params.values() if value == "99")
        b_done = "Ширина" not in params and params.get("Масса", (0, ""))[1] in ("5", "99")
        lost = params.get("Масса", (0,))[0] == 2 or (b_status == 0 and not b_done) or \
            (a_status != 0 and nineties) or (a_status == 0 and not nineties and b_status != 0)
        return "A %d, B %d, %s" % (a_status, b_status,
                                   ", ".join("%s=%s" % (n, v) for n, (_, v) in sorted(params.items()))), lost
    counts = repeated(pairs, user, one)
    shutil.rmtree(root)
    return counts


def group_renames(build, pairs):
    root, _, user, drawing = one_root(build, "renames")
    rename = EXPLORER + "dlg edit 27131 \"Мои объекты/Опоры\"\ndlg set 27131 \"%s\"\ndlg key 27131 return\ndlg cancel\n"

    def one():
        a_status, b_status = both(build, root, drawing, rename % "A-name", rename % "B-name")
        names = [n for (n,) in rows(user, "select a1 from a718 where a1 in ('Опоры', 'A-name', 'B-name')")]
        lost = len(names) != 1 or (a_status == 0 and names != ["A-name"]) or (b_status == 0 and names != ["B-name"])
        return "A %d, B %d, %s" % (a_status, b_status, "/".join(names)), lost
    counts = repeated(pairs, user, one)
    shutil.rmtree(root)
    return counts


def view_replaces(build, pairs):
    root, _, user, drawing = one_root(build, "views")
    items = ("select count(*), min(it0) from a0920 where it01 in (select o0 from a5720 join a192 using (s0)"
             " join a210 using (a0) where a210.a1 = 'Узел5' and kg0 = 1)")
    stored = rows(user, items)[0]
    # A's window takes the two lines and the arc, as the stored view has
    # them; B's the first line and the arc.
    a_lines = import_into_node("23010") + "dlg ok\nmsg yes\n"
    b_lines = a_lines.replace("W\n-10,-40\n140,70\n", "W\n-10,-10\n110,40\n")

    def one():
        a_status, b_status = both(build, root, drawing, a_lines, b_lines)
        now = rows(user, items)[0]
        holds = "neither's" if now == stored else {3: "A's", 2: "B's"}.get(now[0], "%d items" % now[0])
        lost = holds not in ("neither's", "A's", "B's") or (a_status == 0 and b_status != 0 and holds != "A's") or \
            (b_status == 0 and a_status != 0 and holds != "B's") or (a_status != 0 and b_status != 0 and holds != "neither's")
        return "A %d, B %d, the view holds %s geometry" % (a_status, b_status, holds), lost
    counts = repeated(pairs, user, one)
    shutil.rmtree(root)
    return counts


def favourites(build, pairs):
    root, arm, _, drawing = one_root(build, "favourites")
    add = ("menu \"Kalvex/Обозреватель каталога\"\ndlg select 27020 \"Металлические конструкции/Швеллеры/Швеллер\"\n"
           "dlg click 27022\ndlg cancel\n")
    channel = rows(arm, "select a0 from a210 where a1 = 'Швеллер'")[0][0]

    def held():
        """A adds while another program holds the base for 0 to 400 ms."""
        holder = sqlite3.connect(arm, timeout=0, isolation_level=None)
        holder.execute("BEGIN IMMEDIATE")
        a_script = os.path.join(root, "a.scr")
        write(a_script, add)
        run = host(build, root, a_script, "--open", drawing)
        time.sleep(random.uniform(0, 0.400))
        holder.execute("ROLLBACK")
        holder.close()
        run.communicate(timeout=120)
        return [run.returncode]

    def one(steps, what):
        statuses = steps()
        n = rows(arm, "select count(*) from a220 where b0 = 1000000 and a0 = ?", (channel,))[0][0]
        lost = n > 1 or (n == 0 and 0 in statuses) or (n == 1 and 0 not in statuses)
        return "%s: %s, favourite %d time(s)" % (what, ", ".join(
            "%s %d" % (r, st) for r, st in zip("AB", statuses)), n), lost
    first = arm + ".first"
    shutil.copyfile(arm, first)
    counts = repeated(pairs, arm, lambda: one(lambda: list(both(build, root, drawing, add, add)), "A and B"))
    shutil.copyfile(first, arm)
    counts.update(repeated(pairs, arm, lambda: one(held, "held")))
    shutil.rmtree(root)
    return counts


def subtree(build, pairs):
    root, _, user, drawing = one_root(build, "subtree")
    a_lines = EXPLORER + "dlg select 27131 \"Мои объекты/Опоры\"\ndlg click 27083\nmsg ok\ndlg cancel\n"
    b_lines = (EXPLORER + "dlg select 27131 \"Мои объекты/Опоры\"\ndlg click 27082\ndlg set 27131 \"B-sub\"\n"
               "dlg key 27131 return\ndlg cancel\n")

    def one():
        a_status, b_status = both(build, root, drawing, a_lines, b_lines)
        group = rows(user, "select count(*) from a718 where a1 = 'Опоры'")[0][0]
        # Under "Опоры", or elsewhere: B's tree read after A's deletion has no
        # node "Опоры" to select, and B's script fails.
        sub = rows(user, "select count(*) from a718 where a1 = 'B-sub' and ip in"
                         " (select ia from a718 where a1 = 'Опоры')")[0][0]
        elsewhere = rows(user, "select count(*) from a718 where a1 = 'B-sub'")[0][0] - sub
        node = rows(user, "select count(*) from a210 where a1 = 'Узел5'")[0][0]
        orphans = rows(user, "select count(*) from a220 where b0 < 1000000 and b0 <> 0"
                             " and b0 not in (select ia from a718)")[0][0]
        lost = orphans > 0 or in_no_group(user) > 0 or (a_status == 0 and group) or \
            (a_status != 0 and (not group or not node)) or (b_status == 0 and group and not sub)
        return "A %d, B %d, Опоры %s, B-sub %s" % (a_status, b_status, "kept" if group else "deleted",
                                                   "under it" if sub else "elsewhere" if elsewhere else "gone"), lost
    counts = repeated(pairs, user, one)
    shutil.rmtree(root)
    return counts


def filed_under_rename(build, pairs):
    root, _, user, drawing = one_root(build, "filed")
    a_lines = (EXPLORER + "dlg select 27131 \"Мои объекты/Опоры\"\ndlg click 27082\ndlg set 27131 \"NG\"\n"
               "dlg key 27131 return\ndlg cancel\n")
    b_lines = (EXPLORER + "dlg edit 27131 \"Мои объекты/Опоры\"\ndlg set 27131 \"B-name\"\n"
               "dlg key 27131 return\ndlg cancel\n")

    def one():
        a_status, b_status = both(build, root, drawing, a_lines, b_lines)
        made = rows(user, "select count(*) from a718 where ip in (select ia from a718 where a1 in ('Опоры', 'B-name'))")[0][0]
        renamed = rows(user, "select count(*) from a718 where a1 = 'B-name'")[0][0]
        lost = (a_status == 0 and not made) or (a_status != 0 and made) or (b_status == 0 and not renamed)
        return "A %d, B %d, %s, %s" % (a_status, b_status, "a new group made" if made else "no new group",
                                       "B-name" if renamed else "Опоры"), lost
    counts = repeated(pairs, user, one)
    shutil.rmtree(root)
    return counts


def layer_links(build, pairs):
    root, _ = make_root(build, "links", [])
    arm = os.path.join(root, "Data", "arm.db")
    link = "select group_concat(kt1) from a222 join k212 on kt0 = r1 where r0 = 200"
    shipped = rows(arm, link)[0][0]
    chosen = {"A": "Оформление", "B": "Железобетон"}
    scripts = {}
    for run, layer in chosen.items():
        scripts[run] = os.path.join(root, run + ".scr")
        write(scripts[run], "kxCom\nobj200\ndlg show\ndlg click 27096\ndlg select 27110 \"%s\"\ndlg check 27155\n"
                            "dlg ok\ndlg ok\n0,0\n10,0\n" % layer)

    def one():
        (a_status, a_out), (b_status, b_out) = pair(lambda: host(build, root, scripts["A"]),
                                                    lambda: host(build, root, scripts["B"]), random.uniform(0, 0.030))
        status = {"A": a_status, "B": b_status}
        shown = {}
        for run, out in (("A", a_out), ("B", b_out)):
            m = re.search(r'#27097 combo "([^"]*)"', out)
            shown[run] = m.group(1) if m else "?"
        now = rows(arm, link)[0][0]
        stored = [run for run in "AB" if status[run] == 0]
        if not stored:
            lost = now != shipped
        elif len(stored) == 1:
            lost = now != chosen[stored[0]]
        else:
            lost = not any(now == chosen[r] and shown[r] == chosen[o] for r, o in (("A", "B"), ("B", "A")))
        return "A %d (shown %s), B %d (shown %s), tied to %s" % (a_status, shown["A"], b_status, shown["B"], now), lost
    counts = repeated(pairs, arm, one)
    shutil.rmtree(root)
    return counts


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    only = sys.argv[3] if len(sys.argv) > 3 else ""
    kinds = [("store into a group deleted meanwhile", stores), ("two saves of one drawing", saves)]
    for road in STALE_ROADS:
        what = "a group" if road == "group store" else "an object"
        kinds.append(("%s of %s another run replaces" % (road, what), lambda b, p, r=road: stale_steps(b, p, r)))
    kinds += [("a layer both delete, one adding another", lambda b, p: layers(b, p, "objects")),
              ("a symbols' layer both delete, one adding another", lambda b, p: layers(b, p, "symbols")),
              ("a parameter row both change", parameters),
              ("a group both rename", group_renames), ("a view both replace", view_replaces),
              ("a favourite added twice or on a held base", favourites),
              ("a group deleted while another run adds a group below it", subtree),
              ("a group added under a group another run renames", filed_under_rename),
              ("a layer both tie the object to as the book's default", layer_links)]
    for kind, run in kinds:
        if only and only not in kind:
            continue
        print("%s, %d pairs 0 to 30 ms apart:" % (kind, pairs))
        for key, n in sorted(run(build, pairs).items()):
            print("  %3d  %s" % (n, key))


if __name__ == "__main__":
    main()
