#!/usr/bin/env python3
"""Exact model of the call pricing, independent of the C++ engine and of any compiler.

Every number is held as an exact dyadic value (integer mantissa and binary exponent) and
rounded explicitly: to 64 mantissa bits where the pricing works in extended precision, to 53
bits wherever a figure is stored back as a double. Rounding is to nearest, ties to even, as
the x87 unit and IEEE doubles both do. Nothing here uses Python's float arithmetic for a
result; floats only carry values in and out.

  cost_model.py            writes golden_cost.inc beside this script
  cost_model.py --check    fails when golden_cost.inc differs from what the model gives
"""
import math
import sys
from fractions import Fraction
from pathlib import Path


# --- exact binary fractions ------------------------------------------------------------------
#
# A value is an integer n standing for n / 2**SCALE. Every number of the pricing (times near
# 40000 days, the two extended constants, rates and sums of money) has its lowest bit well
# above 2**-SCALE, so additions, subtractions and comparisons are exact integer operations;
# round() checks that no bit is ever lost below the scale.

SCALE = 400


def of_float(x):
    n, d = float(x).as_integer_ratio()
    shift = SCALE - (d.bit_length() - 1)
    assert shift >= 0
    return n << shift


def to_float(n):
    assert round_bits(n, 53) == n
    return float(Fraction(n, 1 << SCALE))


def round_bits(n, p):
    """n rounded to p significant bits, to nearest, ties to even."""
    if n == 0:
        return 0
    a = -n if n < 0 else n
    shift = a.bit_length() - p
    if shift <= 0:
        return n
    q = a >> shift
    r = a - (q << shift)
    half = 1 << (shift - 1)
    if r > half or (r == half and q & 1):
        q += 1
    q <<= shift
    return -q if n < 0 else q


def round_fraction(f, p):
    """A rational number rounded to p significant bits."""
    f = Fraction(f) * (1 << SCALE)
    if f == 0:
        return 0
    neg = f < 0
    f = abs(f)
    q = f.numerator // f.denominator
    shift = q.bit_length() - p
    assert shift > 0, "value too small for the scale"
    base = q >> shift
    rest = f - (base << shift)
    half = Fraction(1 << (shift - 1))
    if rest > half or (rest == half and base & 1):
        base += 1
    v = base << shift
    return -v if neg else v


def dbl(x):
    return round_bits(x, 53)


def ext(x):
    return round_bits(x, 64)


def dbl_mul(x, y):
    return round_fraction(Fraction(x * y, 1 << (2 * SCALE)), 53)


def ext_mul(x, y):
    return round_fraction(Fraction(x * y, 1 << (2 * SCALE)), 64)


def integer(k):
    return k << SCALE


def div(x, n):
    """A double divided by an integer, stored as a double."""
    return round_fraction(Fraction(x, (1 << SCALE) * n), 53)


FREE_MINUTE = round_fraction(Fraction("0.0006944444442"), 64)  # a little less than 1/1440
ONE_SECOND = round_fraction(Fraction("0.00001157407407"), 64)  # a little less than 1/86400


def time_of(h, m, s):
    """A time of day as the program converts "hh:mm:ss": the fraction of the day, as a double."""
    return round_fraction(Fraction(h * 3600 + m * 60 + s, 86400), 53)


END_OF_DAY = time_of(23, 59, 59)
START_OF_DAY = time_of(0, 0, 0)


# --- the pricing ----------------------------------------------------------------------------

class Band:
    def __init__(self, name, start, finish, days, per_min, free_minutes=0):
        self.name = name
        self.start = start      # time of day, a scaled double
        self.finish = finish    # time of day, a scaled double
        self.days = days
        self.per_min = per_min  # float as the table holds it
        self.free_minutes = free_minutes


def trunc_days(when):
    """Whole days of a scaled date-time, truncated towards zero."""
    return (when >> SCALE) if when >= 0 else -((-when) >> SCALE)


def in_force(band, name, day_bit, t):
    if band.name != name and band.name != "Default":
        return False
    if band.days & day_bit == 0:
        return False
    if band.start <= band.finish:
        return band.start <= t <= band.finish
    return (band.start <= t <= END_OF_DAY) or (START_OF_DAY <= t <= band.finish)


def lookup(bands, name, when, value):
    """The value of the first band in force at `when` whose value is not 0 (0 when none)."""
    whole = trunc_days(when)
    t = when - integer(whole)
    day_bit = 1 << ((whole + 693594) % 7)  # Sunday 1 ... Saturday 64
    found = 0
    for b in bands:
        if found != 0:
            break
        if b.per_min == -1.0:  # a free slot
            continue
        if in_force(b, name, day_bit, t):
            found = value(b)
    return found


_per_second = {}


def charge_per_second(bands, name, when):
    per_min = lookup(bands, name, when, lambda b: b.per_min)
    if per_min not in _per_second:  # the same division every time: worked out once
        _per_second[per_min] = div(of_float(per_min), 60)
    return _per_second[per_min]


def free_minutes(bands, name, when):
    return lookup(bands, name, when, lambda b: b.free_minutes)


class Details:
    def __init__(self, minimum=0.0, connection=0.0, maximum=0.0, discount=0.0,
                 on_minimum=False, on_maximum=False, on_connection=False):
        self.minimum, self.connection, self.maximum, self.discount = minimum, connection, maximum, discount
        self.on_minimum, self.on_maximum, self.on_connection = on_minimum, on_maximum, on_connection


def calculate_cost(bands, details, name, start, finish, seeded_flags=(False, False)):
    """Returns ((including, excluding, minimum applied, per second charged, maximum applied),
    charged seconds, the charged sum before the further details)."""
    f = dbl(of_float(1.0) - div(of_float(details.discount), 100))
    mn = of_float(details.minimum)
    c = of_float(details.connection)
    mx = of_float(details.maximum)
    min_applied, charged = seeded_flags
    seconds = 0
    total = 0
    # the free minutes of the band in force at the start, in extended precision
    t = dbl(ext(start + ext_mul(integer(free_minutes(bands, name, start)), FREE_MINUTE)))
    if t == finish:
        # the free minutes end exactly at the finish: the minimum charge stands alone
        excl = mn
        incl = dbl_mul(mn, f) if details.on_minimum else mn
    else:
        # every second up to the finish at the rate of the band in force at its end
        charged = False
        while t <= finish:
            charged = True
            seconds += 1
            t = dbl(ext(t + ONE_SECOND))
            total = dbl(total + charge_per_second(bands, name, t))
        # the sum, discounted; the minimum charge where the sum falls below it
        excl = total
        incl = dbl_mul(f, total)
        if mn > excl:
            min_applied = True
            if charged:
                excl = mn
                incl = dbl_mul(f, mn)
        else:
            min_applied = False
        # the discounted cost never falls below an undiscounted minimum charge
        if charged and not details.on_minimum and mn > incl:
            incl = mn
    # the connection charge on top
    excl = dbl(excl + c)
    incl = dbl(incl + (dbl_mul(c, f) if details.on_connection else c))
    # the maximum charge caps the whole
    max_applied = False
    if 0 < mx < excl:
        max_applied = True
        excl = mx
        incl = dbl_mul(mx, f) if details.on_maximum else mx
    return (incl, excl, min_applied, charged, max_applied), seconds, total


# --- golden cases ---------------------------------------------------------------------------

def date(y, mo, d, h=0, mi=0, s=0, ms=0):
    """A date-time double the way the program builds one: whole days plus the time fraction."""
    import datetime
    days = (datetime.date(y, mo, d) - datetime.date(1899, 12, 30)).days
    return dbl(integer(days) + round_fraction(Fraction(h * 3600000 + mi * 60000 + s * 1000 + ms, 86400000), 53))


def plus_days(when, days):
    return dbl(when + round_fraction(Fraction(days), 53))


WEEKDAYS = 2 | 4 | 8 | 16 | 32
WEEKEND = 1 | 64
EVERY_DAY = 127


def case_list():
    cases = []

    # 0.01 a minute summed over five days of seconds falls just short of 72 (71.999999999829569),
    # so a minimum of 72 still holds. The band runs to the end of the day (1.0), so no second
    # of the day is left out.
    start = date(2001, 6, 1, 12, 0, 0)
    whole_day = [Band("Default", time_of(0, 0, 0), integer(1), EVERY_DAY, 0.01)]
    cases.append(dict(
        title="five days at 0.01 a minute sum to just under 72",
        bands=whole_day, details={}, name="isp1",
        start=start, finish=plus_days(start, 5)))
    cases.append(dict(
        title="five days at 0.01 a minute keep a minimum of 72",
        bands=whole_day, details={"minimum": "72"}, name="isp1",
        start=start, finish=plus_days(start, 5)))
    # A band that ends at 23:59:59 leaves the last second of each day uncharged.
    cases.append(dict(
        title="five days at 0.01 a minute to 23:59:59 each day",
        bands=[Band("Default", time_of(0, 0, 0), time_of(23, 59, 59), EVERY_DAY, 0.01)],
        details={}, name="isp1",
        start=start, finish=plus_days(start, 5)))

    # Weekday day and evening rates with a band over midnight, a weekend rate, free minutes at the
    # start, a discount on everything; starts half a second before a rate change on a Friday.
    bands = [
        Band("isp1", time_of(8, 0, 0), time_of(17, 59, 59), WEEKDAYS, 0.0395, 10),
        Band("isp1", time_of(18, 0, 0), time_of(7, 59, 59), WEEKDAYS, 0.0165, 0),
        Band("Default", time_of(0, 0, 0), time_of(23, 59, 59), WEEKEND, 0.0085, 5),
    ]
    start = date(2001, 6, 1, 17, 59, 59, 500)
    cases.append(dict(
        title="three days from Friday evening across the weekend",
        bands=bands,
        details={"minimum": "0.5", "connection": "0.12", "discount": "7.5",
                 "on_minimum": "Yes", "on_connection": "Yes"},
        name="isp1", start=start, finish=plus_days(start, 3)))

    start = date(2001, 6, 1, 7, 59, 59, 500)
    cases.append(dict(
        title="a day from a weekday morning under the same bands",
        bands=bands,
        details={"minimum": "0.5", "connection": "0.12", "discount": "7.5"},
        name="isp1", start=start, finish=dbl(plus_days(start, 1) + round_fraction(Fraction(1234, 86400), 53))))

    # A zero rate first, then the real one; a maximum that caps the call, its discount switch on.
    start = date(1999, 3, 10, 22, 0, 0)
    cases.append(dict(
        title="a zero band first, the maximum caps a long call",
        bands=[
            Band("Default", time_of(22, 0, 0), time_of(6, 0, 0), EVERY_DAY, 0.0),
            Band("Default", time_of(0, 0, 0), time_of(23, 59, 59), EVERY_DAY, 0.06),
            Band("isp2", time_of(0, 0, 0), time_of(23, 59, 59), EVERY_DAY, 0.5),
        ],
        details={"maximum": "20", "discount": "10", "on_maximum": "Yes", "connection": "1"},
        name="isp1", start=start, finish=plus_days(start, 2.25)))

    # A five-day call whose bands change every few hours, with a discount that halves it and an
    # undiscounted minimum that then governs the including figure.
    bands = [
        Band("Default", time_of(0, 0, 0), time_of(5, 59, 59), EVERY_DAY, 0.003),
        Band("Default", time_of(6, 0, 0), time_of(11, 59, 59), EVERY_DAY, 0.021),
        Band("Default", time_of(12, 0, 0), time_of(17, 59, 59), EVERY_DAY, 0.034, 30),
        Band("Default", time_of(18, 0, 0), time_of(23, 59, 59), EVERY_DAY, 0.0115),
    ]
    start = date(2001, 6, 3, 12, 0, 0)
    cases.append(dict(
        title="five days over four daily bands with free minutes at the start",
        bands=bands,
        details={"minimum": "60", "discount": "50"},
        name="isp1", start=start, finish=plus_days(start, 5)))

    # The free minutes reach beyond the finish: nothing is charged.
    start = date(2001, 6, 3, 12, 0, 0)
    cases.append(dict(
        title="a call inside its free minutes",
        bands=bands,
        details={"minimum": "2", "connection": "0.25"},
        name="isp1", start=start, finish=dbl(start + round_fraction(Fraction(29 * 60, 86400), 53))))
    return cases


def details_of(case):
    d = case["details"]
    return Details(
        minimum=float(d.get("minimum", "0")), connection=float(d.get("connection", "0")),
        maximum=float(d.get("maximum", "0")), discount=float(d.get("discount", "0")),
        on_minimum=d.get("on_minimum") == "Yes", on_maximum=d.get("on_maximum") == "Yes",
        on_connection=d.get("on_connection") == "Yes")


OPTION_TEXTS = {
    "minimum": "Minimum Charge",
    "connection": "Connection Charge",
    "maximum": "Maximum Charge",
    "discount": "Discount (%)",
    "on_minimum": "Apply Discount Percent To Minimum Charge",
    "on_maximum": "Apply Discount Percent To Maximum Charge",
    "on_connection": "Apply Discount Percent To Connection Charge",
}


def hexf(n):
    return float.hex(to_float(n))


def cpp_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def render():
    out = ["// Generated by cost_model.py from its exact model; do not edit by hand.",
           "// {title, bands, further details, name, start, finish, including, excluding,",
           "//  minimum applied, per second charged, maximum applied}"]
    for case in case_list():
        (incl, excl, mn, ch, mx), _, _ = calculate_cost(
            case["bands"], details_of(case), case["name"], case["start"], case["finish"])
        bands = ", ".join(
            "{%s, %s, %s, %d, %s, %d}" % (cpp_string(b.name), hexf(b.start), hexf(b.finish), b.days,
                                          float.hex(b.per_min), b.free_minutes)
            for b in case["bands"])
        details = ", ".join("{%s, %s}" % (cpp_string(OPTION_TEXTS[k]), cpp_string(v))
                            for k, v in case["details"].items())
        out.append("{%s,\n {%s},\n {%s},\n %s, %s, %s,\n %s, %s, %s, %s, %s}," % (
            cpp_string(case["title"]), bands, details, cpp_string(case["name"]),
            hexf(case["start"]), hexf(case["finish"]), hexf(incl), hexf(excl),
            str(mn).lower(), str(ch).lower(), str(mx).lower()))
    return "\n".join(out) + "\n"


def main():
    target = Path(__file__).with_name("golden_cost.inc")
    text = render()
    if "--check" in sys.argv:
        if target.read_text() != text:
            print("golden_cost.inc differs from the model", file=sys.stderr)
            return 1
        print("golden_cost.inc agrees with the model")
        return 0
    target.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
