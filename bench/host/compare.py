#!/usr/bin/python3
"""Opening and saving drawings as whole processes, the host against ezdxf, in
turns.

    bench/host/compare.py HOST [--rounds N] [--sizes 100000,1000000]

HOST is kalvex-host (of the Release build). For each size the drawings are
made afresh in a scratch folder (make_drawing.py): N xrecords of five groups
kept as read, and N entities. Each round runs the host (`--open X --script
/dev/null --save Y`) and then ezdxf (`readfile` and `saveas`, Debian's
python3-ezdxf under /usr/bin/python3), and takes each process's wall time
and its peak memory (the system's own account of the finished child,
os.wait4). Prints min, median and max of each, the ratio of the medians,
and what a kept record costs: the host's peak less that of an empty
drawing's open and save, per byte of the file.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
EZDXF = "import sys, ezdxf; ezdxf.readfile(sys.argv[1]).saveas(sys.argv[2])"


def run(command):
    """A whole process: wall seconds and peak memory in MiB."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        raise RuntimeError("%s ended with status %d" % (" ".join(command), status))
    return wall, usage.ru_maxrss / 1024.0


def spread(values):
    return "%.3f %.3f %.3f" % (min(values), statistics.median(values), max(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("host")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--sizes", default="100000")
    options = parser.parse_args()
    work = tempfile.mkdtemp(prefix="kvx_compare_")
    try:
        root = os.path.join(work, "root")
        os.mkdir(root)
        empty = os.path.join(work, "empty.dxf")
        with open(empty, "w") as f:
            f.write("  0\nEOF\n")
        host = lambda source: [options.host, "--root", root, "--open", source, "--script", "/dev/null",
                               "--save", os.path.join(work, "ours.dxf")]
        floor = statistics.median(run(host(empty))[1] for _ in range(3))
        print("load %.1f/%.1f/%.1f; an empty drawing's peak %.1f MiB" % (os.getloadavg() + (floor,)))
        for size in (int(s) for s in options.sizes.split(",")):
            for kind, flag in (("xrecords", ["--xrecords"]), ("entities", [])):
                drawing = os.path.join(work, "%s-%d.dxf" % (kind, size))
                subprocess.run([sys.executable, os.path.join(HERE, "make_drawing.py")] + flag + [str(size), drawing],
                               check=True)
                ours, theirs = [], []
                for _ in range(options.rounds):
                    ours.append(run(host(drawing)))
                    theirs.append(run(["/usr/bin/python3", "-c", EZDXF, drawing, os.path.join(work, "theirs.dxf")]))
                megabytes = os.path.getsize(drawing) / 1048576.0
                wall = [w for w, _ in ours], [w for w, _ in theirs]
                peak = [p for _, p in ours], [p for _, p in theirs]
                print("%d %s (%.1f MiB of DXF), min median max:" % (size, kind, megabytes))
                print("  host  wall s %s, peak MiB %s" % (spread(wall[0]), spread(peak[0])))
                print("  ezdxf wall s %s, peak MiB %s" % (spread(wall[1]), spread(peak[1])))
                print("  ezdxf / host: %.1f times the time; the host's memory beside an empty drawing's: "
                      "%.2f bytes a byte of DXF" % (statistics.median(wall[1]) / statistics.median(wall[0]),
                                                    (statistics.median(peak[0]) - floor) / megabytes))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
