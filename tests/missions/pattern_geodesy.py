"""Checks generated waypoint patterns against great-circle geometry.

Reads a JSON list of patterns (as the generator made them) and computes
every point anew by walking from the start point along great circles on a
sphere whose degree of latitude is 111,120 m. The generator rounds each
position it steps to up to the next 1e-7 degree (about 1.1 cm), so a point
may lie one rounding per step walked from its place: the tolerance is 1 cm
plus the given metres per step. Prints the largest deviation in metres;
exits 1 when a point lies farther than its tolerance from where it belongs,
or a pattern has the wrong number of points.
"""
import json
import math
import sys

RADIUS = 111120.0 * 180.0 / math.pi


def destination(lat, lon, bearing, metres):
    """The point `metres` away from (lat, lon) in the compass `bearing`."""
    p1, l1, b = math.radians(lat), math.radians(lon), math.radians(bearing)
    d = metres / RADIUS
    p2 = math.asin(math.sin(p1) * math.cos(d) + math.cos(p1) * math.sin(d) * math.cos(b))
    l2 = l1 + math.atan2(math.sin(b) * math.sin(d) * math.cos(p1), math.cos(d) - math.sin(p1) * math.sin(p2))
    return math.degrees(p2), math.degrees(l2)


def distance(a, b):
    p1, p2 = math.radians(a[0]), math.radians(b[0])
    dp, dl = p2 - p1, math.radians(b[1] - a[1])
    h = math.sin(dp / 2) ** 2 + math.cos(p1) * math.cos(p2) * math.sin(dl / 2) ** 2
    return 2 * RADIUS * math.asin(math.sqrt(h))


def area(case):
    lat, lon = case["start"]
    nx, ny, dx, dy, a = case["nx"], case["ny"], case["dx"], case["dy"], case["rotation"]
    out = []
    for row in range(ny):
        for col in range(nx):
            steps = row * (nx - 1) + col + row
            along = col if row % 2 == 0 else nx - 1 - col
            # Y first, then X: the rows are parallel to the X axis.
            y_lat, y_lon = destination(lat, lon, a - 90, dy * row)
            out.append((destination(y_lat, y_lon, a, dx * along), steps))
    return out


def circle(case):
    lat, lon = case["start"]
    n, rot, arc, radius = case["n"], case["rotation"], case["arc"], case["radius"]
    out = [((lat, lon), 0)]
    for i in range(n):
        turn = arc * i / n
        # Whole degrees, as the generator keeps its angles.
        angle = math.trunc(90 - rot + turn) if case["ccw"] else math.trunc(90 - rot - turn)
        out.append((destination(lat, lon, 90 - angle, radius), 1))
    if case["close"]:
        out.append(out[1])
    return out


def main():
    cases = json.load(open(sys.argv[1]))
    per_step = float(sys.argv[2])
    worst = 0.0
    for case in cases:
        expected = area(case) if case["kind"] == "area" else circle(case)
        got = case["points"]
        if len(got) != len(expected):
            print("%s: %d points, expected %d" % (case["name"], len(got), len(expected)))
            return 1
        for i, (g, (e, steps)) in enumerate(zip(got, expected)):
            d = distance(g, e)
            worst = max(worst, d)
            if d > 0.01 + per_step * steps:
                print("%s point %d: %.4f m from its place" % (case["name"], i, d))
                return 1
    print("%.4f" % worst)
    return 0


if __name__ == "__main__":
    sys.exit(main())
