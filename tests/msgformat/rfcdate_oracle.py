#!/usr/bin/env python3
"""RFC dates and their ZConnect form as Python's email.utils reads them.

Without arguments prints the table; with a file name checks that file
against the oracle (exit status 1 on a difference).
"""
import calendar
import datetime
import email.utils
import random
import sys

DAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


def zconnect(text):
    t = email.utils.parsedate_tz(text)
    offset = t[9] or 0
    utc = datetime.datetime(1970, 1, 1) + datetime.timedelta(seconds=calendar.timegm(t[:6]) - offset)
    sign = "-" if offset < 0 else "+"
    h, m = divmod(abs(offset) // 60, 60)
    zone = "W%s%02d" % (sign, h) + (":%02d" % m if m else "")
    return utc.strftime("%Y%m%d%H%M%S") + zone


def table():
    rnd = random.Random(7123)
    rows = []
    for _ in range(300):
        d = datetime.datetime(rnd.randint(1971, 2068), rnd.randint(1, 12), rnd.randint(1, 28),
                              rnd.randint(0, 23), rnd.randint(0, 59), rnd.randint(0, 59))
        if rnd.random() < 0.2:  # the ends of months, where the day rolls over
            d = d.replace(day=1) if rnd.random() < 0.5 else (d.replace(day=28) + datetime.timedelta(days=rnd.randint(0, 3)))
        hours = rnd.randint(1, 12) * rnd.choice([1, -1])
        minutes = rnd.choice([0, 0, 0, 30, 45])
        zone = "%s%02d%02d" % ("+" if hours > 0 else "-", abs(hours), minutes)
        text = "%s, %d %s %04d %02d:%02d:%02d %s" % (DAYS[d.weekday()], d.day, MONTHS[d.month - 1], d.year,
                                                    d.hour, d.minute, d.second, zone)
        rows.append("%s\t%s" % (text, zconnect(text)))
    return rows


if __name__ == "__main__":
    rows = table()
    if len(sys.argv) < 2:
        print("\n".join(rows))
        sys.exit(0)
    with open(sys.argv[1], encoding="ascii") as f:
        stored = [l.rstrip("\n") for l in f if not l.startswith("#")]
    if stored != rows:
        print("rfcdates.tsv differs from the oracle", file=sys.stderr)
        sys.exit(1)
