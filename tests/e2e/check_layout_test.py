#!/usr/bin/env python3
"""Cases of check_layout.py's `same`: the outlines of a reopened pattern against the cut ones."""
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layout  # noqa: E402


def job(rings):
    return {"contours": [{"closed": True, "points": [list(p) for p in r]} for r in rings]}


class Same(unittest.TestCase):
    def check(self, cut, reopened):
        with tempfile.TemporaryDirectory() as d:
            a, b = os.path.join(d, "a.jsonl"), os.path.join(d, "b.jsonl")
            with open(a, "w", encoding="utf-8") as f:
                f.write(json.dumps({"name": "plot_send", "args": {"job": job(cut)}}) + "\n")
            with open(b, "w", encoding="utf-8") as f:
                f.write(json.dumps({"name": "plot_preview", "args": {"job": job(reopened)}}) + "\n")
            return check_layout.same(a, b)

    # Two parts flush with the left edge: cut, one starts 0.0004 in right of the
    # other; saved to three decimals it starts on the edge too, and sorts first.
    tall = [(0.0, 23.8149), (0.0, 11.8149), (2.0, 11.8149), (2.0, 23.8149)]
    leaning = [(0.0004, 10.9904), (0.0324, 0.9904), (3.0354, 0.0), (3.0, 10.9904)]

    def test_cases(self):
        rounded = [[(round(x, 3), round(y, 3)) for x, y in r] for r in (self.tall, self.leaning)]
        cases = [
            ("the same outlines", [self.tall, self.leaning], [self.tall, self.leaning], True),
            ("saved to three decimals, sorting the other way", [self.tall, self.leaning], rounded, True),
            ("in another order, shifted as a whole", [self.tall, self.leaning],
             [[(x + 5, y + 1) for x, y in r] for r in (self.leaning, self.tall)], True),
            ("one outline moved by 0.01 in", [self.tall, self.leaning],
             [self.tall, [(x + 0.01, y) if i == 1 else (x, y) for i, (x, y) in enumerate(self.leaning)]], False),
            ("one outline missing", [self.tall, self.leaning], [self.tall], False),
            ("one outline with a point fewer", [self.tall, self.leaning], [self.tall, self.leaning[:3]], False),
        ]
        for what, cut, reopened, same in cases:
            with self.subTest(what):
                problems = self.check(cut, reopened)
                self.assertEqual(problems == [], same, problems)


if __name__ == "__main__":
    unittest.main()
